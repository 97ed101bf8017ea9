#!/usr/bin/env bash
# Tests the arm64 build under qemu-user, with this machine's arm64 libraries (Debian multiarch) as
# the system root: the Qt-free suites and the CLI suite; tarvik-decode for arm64 against the amd64
# build byte for byte (the sample pass, an unseen generated pass, and live from a loopback KISS
# server); and the package as a station installs it: its dependencies resolved for arm64, its
# programs run from the unpacked package (--version, a live run with --archive and --submit to
# loopback servers, the window's --screenshot under Xvfb).
# Needs scripts/build-arm64.sh run first; builds the amd64 programs it compares with when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
arm=build-arm64
[ -x "$arm/tarvik-decode" ] || { echo "no arm64 build: run scripts/build-arm64.sh first" >&2; exit 1; }
emulate=(qemu-aarch64-static -L /)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
failed=0
check() { if "$@"; then :; else echo "FAILED: $*"; failed=1; fi; }

# The Qt-free suites run emulated whole.
cmake --build "$arm" -j"$(nproc)" --target tarvik_core_tests tarvik_archive_tests
for suite in tarvik_core_tests tarvik_archive_tests; do
  echo "== $suite under qemu-aarch64"
  check "${emulate[@]}" "$arm/tests/$suite" --gtest_brief=1
done

# The CLI suite starts the programs as a user would, through QProcess, which cannot start a
# program from inside qemu-user (its process spawning uses clone flags qemu-user refuses): the
# suite runs on this machine and starts the arm64 programs emulated, through wrappers.
for program in tarvik-decode tarvik-make-pass; do
  printf '#!/bin/sh\nexec qemu-aarch64-static -L / "%s/%s/%s" "$@"\n' "$root" "$arm" "$program" >"$arm/emulated-$program"
  chmod +x "$arm/emulated-$program"
done
cmake -S . -B build-arm64-host -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_WITH_GUI=OFF \
  -DTARVIK_TEST_DECODE_EXE="$root/$arm/emulated-tarvik-decode" \
  -DTARVIK_TEST_MAKE_PASS_EXE="$root/$arm/emulated-tarvik-make-pass" "${launcher[@]}" >/dev/null
cmake --build build-arm64-host -j"$(nproc)" --target tarvik_cli_tests
echo "== tarvik_cli_tests against the arm64 programs under qemu-aarch64"
export QT_QPA_PLATFORM=offscreen
check build-arm64-host/tests/tarvik_cli_tests --gtest_brief=1

# The same outputs as the amd64 build, byte for byte.
if [ ! -x build/tarvik-decode ] || [ ! -x build/tarvik-make-pass ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$(nproc)" --target tarvik-decode tarvik-make-pass
fi
check scripts/arm64/compare-outputs.sh build "$arm"

# The package as a station installs it.
deb=$(ls "$arm"/tarvik-decoder_*_arm64.deb)
check scripts/arm64/check-package.sh "$deb"
exit $failed
