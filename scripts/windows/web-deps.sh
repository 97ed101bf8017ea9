#!/usr/bin/env bash
# Makes the web layer's libraries ready for the Windows build, once, in a cache folder, from
# Debian's own: cpp-httplib's source (whose httplib.h is the library whole, header-only as the
# Windows build uses it) and nlohmann-json's headers as this machine has them (architecture-free).
# zlib comes from Debian's libz-mingw-w64-dev. Usage: web-deps.sh CACHE_DIR; prints the include
# folder on its last line.
set -euo pipefail
cache="$1"
httplib=$(dpkg-query -W -f='${Version}' "libcpp-httplib-dev:$(dpkg --print-architecture)")
json=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
prefix="$cache/web-${httplib//[^0-9A-Za-z.]/_}-${json//[^0-9A-Za-z.]/_}"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix/include"
  exit 0
fi
src_dir=$("$(dirname "$0")/debian-source.sh" "$cache" cpp-httplib "$httplib" cpp-httplib-)
mkdir -p "$prefix/include"
cp "$src_dir/httplib.h" "$prefix/include/"
cp -r /usr/include/nlohmann "$prefix/include/"
touch "$prefix/.complete"
echo "$prefix/include"
