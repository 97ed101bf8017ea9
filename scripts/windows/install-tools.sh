#!/usr/bin/env bash
# Installs the Debian 12 packages the Windows build and its tests need, when missing.
set -euo pipefail
exec "$(dirname "$0")/../install-deps.sh" g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 \
  wine wine64 cmake ninja-build tcl make dpkg-dev zip unzip libgtest-dev googletest ca-certificates libz-mingw-w64-dev\
  libcpp-httplib-dev nlohmann-json3-dev
