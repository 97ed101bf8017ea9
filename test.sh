#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)
# A compiler cache, where there is one, makes a second run (and the sanitizer build) cheap.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build -j"$jobs"
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j"$jobs")

# The whole suite again, window tests included, under AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer, in a build of its own; any report fails the run. -O1 keeps the
# instrumented build and run short.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DTARVIK_SANITIZE=ON -DTARVIK_WITH_GUI=ON -DTARVIK_WITH_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
(cd build-asan && ctest --output-on-failure -j"$jobs")

# The Qt-free suites (the core and the archive) built for Windows and run under wine; the Windows
# programs too when the Qt for Windows is in the cache (see scripts/test-windows.sh).
scripts/test-windows.sh
