#!/usr/bin/env bash
# Cross-builds both programs for arm64 (a Raspberry Pi with 64-bit Debian 12) on Debian 12 amd64
# and writes build-arm64/tarvik-decoder_VERSION_arm64.deb, with the contents and metadata of the
# amd64 package; its dependencies are worked out by dpkg-shlibdeps against the arm64 libraries.
#
# What it changes on this machine, and nothing else: it adds the arm64 architecture to dpkg (said
# when it does) and installs, where missing, crossbuild-essential-arm64, the :arm64 development
# packages of Qt Base, Qt Serial Port, SQLite and GoogleTest, and qemu-user-static (for
# scripts/test-arm64.sh). The host's own Qt tools (moc, rcc, uic) build the arm64 programs.
#   TARVIK_ARM64_TESTS=OFF   leave the test suites out of the build
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "Adding the arm64 architecture to dpkg (dpkg --add-architecture arm64), for its -dev packages."
  if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture arm64; else sudo dpkg --add-architecture arm64; fi
  if [ "$(id -u)" -eq 0 ]; then apt-get update -qq; else sudo apt-get update -qq; fi
fi
scripts/install-deps.sh
scripts/install-deps.sh crossbuild-essential-arm64 qt6-base-dev:arm64 qt6-serialport-dev:arm64 \
  libsqlite3-dev:arm64 libgtest-dev:arm64 libcpp-httplib-dev:arm64 nlohmann-json3-dev qemu-user-static qt6-base-dev-tools dpkg-dev file

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
start=$(date +%s)
cmake -S . -B build-arm64 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE="$root/scripts/arm64/toolchain-aarch64.cmake" \
  -DTARVIK_WITH_TESTS="${TARVIK_ARM64_TESTS:-ON}" "${launcher[@]}" >/dev/null
cmake --build build-arm64 -j"$(nproc)"
echo "cross-build: $(( $(date +%s) - start )) s"
# dpkg-shlibdeps reads the arm64 libraries' symbols files through dpkg's multiarch database.
(cd build-arm64 && rm -f ./*.deb && DEB_HOST_ARCH=arm64 cpack -G DEB >/dev/null)
deb=$(ls build-arm64/tarvik-decoder_*_arm64.deb)
echo "$deb"
dpkg-deb --field "$deb" Package Version Architecture Depends
