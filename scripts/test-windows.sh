#!/usr/bin/env bash
# Builds the test suites for Windows with mingw-w64 and runs them under wine. The Qt-free suites
# (the core and the archive) always; with the Qt for Windows that scripts/build-windows.sh leaves in
# the cache, the Windows programs are built too, the batch decoder is checked against the Linux
# build's outputs on the sample pass and an unseen one, and the Qt suites (live sources,
# forwarding, fetching, the CLI and the window) run under wine as well.
#   TARVIK_WINDOWS_CACHE  the cache folder (default ~/.cache/tarvik-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cache=${TARVIK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvik-windows}
scripts/windows/install-tools.sh
sqlite=$(scripts/windows/build-sqlite.sh "$cache" | tail -1)
web=$(scripts/windows/web-deps.sh "$cache" | tail -1)
export TARVIK_WIN_PREFIXES="$sqlite"
cmake -S . -B build-windows-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_CORE_ONLY=ON -DTARVIK_WEB_INCLUDE="$web" \
  -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows/toolchain-mingw64.cmake" \
  -DSQLite3_INCLUDE_DIR="$sqlite/include" -DSQLite3_LIBRARY="$sqlite/lib/libsqlite3.a" >/dev/null
cmake --build build-windows-tests -j"$(nproc)"

# A wine prefix of our own, made once, so that nothing of the user's is touched.
export WINEPREFIX="$cache/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1 || true
export WINEPATH="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)");/usr/x86_64-w64-mingw32/lib"
failed=0
for suite in tarvik_core_tests tarvik_archive_tests tarvik_web_tests; do
  echo "== $suite under wine"
  wine "build-windows-tests/tests/$suite.exe" --gtest_brief=1 || failed=1
done

# With the Qt for Windows in the cache (scripts/build-windows.sh made it once), the programs too:
# the batch decoder's outputs against the Linux build's, byte for byte.
if ls "$cache"/qt-*/.complete >/dev/null 2>&1 && [ -x build/tarvik-decode ] && [ -x build/tarvik-make-pass ]; then
  scripts/build-windows.sh
  scripts/windows/compare-outputs.sh build build-windows/tarvik-decoder-*-win64.zip || failed=1
  # The Qt suites, against the Qt for Windows in the cache, on the offscreen platform: live sources,
  # forwarding, fetching, the CLI (tarvik-decode.exe started through QProcess) and the window.
  # What Windows cannot have is left out or skipped with its reason, and so is what measures text
  # in pixels under wine, whose substitute fonts measure unlike Windows' own.
  qt=$(scripts/windows/build-qt.sh "$cache" | tail -1)
  export TARVIK_WIN_PREFIXES="$qt:$sqlite"
  cmake -S . -B build-windows-qt-tests -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows/toolchain-mingw64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DQt6_DIR="$qt/lib/cmake/Qt6" \
    -DSQLite3_INCLUDE_DIR="$sqlite/include" -DSQLite3_LIBRARY="$sqlite/lib/libsqlite3.a" -DTARVIK_WEB_INCLUDE="$web" >/dev/null
  qtSuites=(tarvik_live_tests tarvik_forward_tests tarvik_fetch_tests tarvik_cli_tests tarvik_cli_network_tests tarvik_ui_tests)
  cmake --build build-windows-qt-tests -j"$(nproc)" --target "${qtSuites[@]}"
  for suite in "${qtSuites[@]}"; do
    echo "== $suite under wine"
    (cd build-windows-qt-tests && WINEPATH="$qt/bin;$WINEPATH" QT_PLUGIN_PATH="$qt/plugins" QT_QPA_PLATFORM=offscreen \
      wine "tests/$suite.exe" --gtest_brief=1) || failed=1
  done
else
  echo "No Qt for Windows in $cache (scripts/build-windows.sh builds it once, about an hour):"
  echo "the Windows programs are not built in this run."
fi
exit $failed
