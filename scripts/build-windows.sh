#!/usr/bin/env bash
# Builds the Windows zip on Debian 12: installs the cross tools, builds Qt Base and SQLite for
# Windows once into a cache outside the checkout (later runs reuse it), cross-builds both programs
# and writes build-windows/tarvik-decoder-VERSION-win64.zip.
#   TARVIK_WINDOWS_CACHE  the cache folder (default ~/.cache/tarvik-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cache=${TARVIK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvik-windows}
scripts/windows/install-tools.sh
scripts/install-deps.sh  # the host Qt tools (moc, rcc, uic) of the same version
start=$(date +%s)
qt=$(scripts/windows/build-qt.sh "$cache" | tail -1)
sqlite=$(scripts/windows/build-sqlite.sh "$cache" | tail -1)
web=$(scripts/windows/web-deps.sh "$cache" | tail -1)
echo "Qt for Windows: $qt; SQLite: $sqlite ($(( $(date +%s) - start )) s)"
export TARVIK_WIN_PREFIXES="$qt:$sqlite"
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows/toolchain-mingw64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DQt6_DIR="$qt/lib/cmake/Qt6" \
  -DSQLite3_INCLUDE_DIR="$sqlite/include" -DSQLite3_LIBRARY="$sqlite/lib/libsqlite3.a" -DTARVIK_WEB_INCLUDE="$web" \
  -DTARVIK_WITH_TESTS=OFF -DTARVIK_WITH_TOOLS=OFF >/dev/null
cmake --build build-windows -j"$(nproc)"
version=$(sed -n 's/^project([^)]*VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=$(scripts/windows/package.sh build-windows "$qt" "$version")
echo "Wrote $zip ($(du -h "$zip" | cut -f1)) in $(( $(date +%s) - start )) s"
