#!/usr/bin/env bash
# Installs what is missing, builds, and starts the decoder with the files given (the sample pass
# when none are given).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
# Only what this script starts: a first start should not wait for the tests and benchmarks, which
# ./test.sh builds.
cmake --build build -j"$(nproc)" --target tarvik-decoder tarvik-decode
if [ $# -eq 0 ]; then
  set -- samples/*.kss
fi
if [ -x build/tarvik-decoder ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/tarvik-decoder "$@"
fi
[ -x build/tarvik-decoder ] && echo "No display found: decoding with tarvik-decode instead." >&2
exec build/tarvik-decode "$@"
