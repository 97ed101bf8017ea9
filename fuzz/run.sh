#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS seconds, one after the other, on one core.
#   fuzz/run.sh 600            every target
#   fuzz/run.sh 60 fuzz_kiss   only the named targets
# New corpus entries go to build-fuzz/corpus/<target>, crashes to build-fuzz/crashes/<target>.
# Inputs are cut to TARVIK_FUZZ_MAX_LEN bytes (8192): short inputs keep the fuzzer fast, and the
# long-input cases (a 50 MB line) are ordinary tests.
# Exits non-zero when any target found a crash, a leak or a hang.
set -euo pipefail
seconds="${1:?usage: fuzz/run.sh SECONDS [TARGET...]}"
shift
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TARVIK_FUZZ_BUILD:-$root/build-fuzz}"

CC="${CC:-clang}" CXX="${CXX:-clang++}" cmake -S "$root/fuzz" -B "$build" >/dev/null
cmake --build "$build" -j"${TARVIK_FUZZ_JOBS:-2}"
rm -rf "$build/seeds"
"$root/fuzz/seeds.sh" "$build/seeds"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for t in fuzz_kiss fuzz_satnogs fuzz_fieldstrength fuzz_jpeg fuzz_downloads fuzz_live; do
        [ -x "$build/$t" ] && targets+=("$t")
    done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
failed=0
for t in "${targets[@]}"; do
    name="${t#fuzz_}"
    mkdir -p "$build/corpus/$name" "$build/crashes/$name"
    echo "== $t for ${seconds}s"
    rc=0
    "$build/$t" "$build/corpus/$name" "$build/seeds/$name" \
        -max_total_time="$seconds" -max_len="${TARVIK_FUZZ_MAX_LEN:-8192}" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$name/" >"$build/$t.log" 2>&1 || rc=$?
    grep -E '^(#[0-9]+.*(DONE|INITED)|stat::(number_of_executed_units|average_exec_per_sec|new_units_added)|==[0-9]+==ERROR|SUMMARY)|runtime error' "$build/$t.log" || true
    # libFuzzer ends without running exit handlers: remove the work folders the targets made.
    rm -rf /dev/shm/tarvik-fuzz-* "${TMPDIR:-/tmp}"/tarvik-fuzz-*
    if [ "$rc" -ne 0 ] || [ -n "$(ls -A "$build/crashes/$name")" ]; then
        echo "!! $t found a fault: see $build/$t.log and $build/crashes/$name/"
        failed=1
    fi
done
exit "$failed"
