#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench/), writes the large inputs with tarvik-make-pass,
# runs every benchmark and prints one table: each figure beside its floor or target.
#   bench/run.sh              everything
#   bench/run.sh --core       without the window benchmarks
# Every figure is the fastest of a few runs. Sizes N/2 and N and each floor are measured in the
# same rounds, in turns, so that their ratios hold on a busy machine; the doubling ratios are
# judged on the CPU time of the working thread (or process), which other programs move less than
# the wall time, with 10% allowed for the spread between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-bench
data=$build/bench-data
results=$build/bench-results
window=1
[ "${1:-}" = "--core" ] && window=0

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_WITH_BENCH=ON >/dev/null
targets=(tarvik-decode tarvik-make-pass tarvik_core_bench tarvik_archive_bench)
if [ $window = 1 ]; then
  available=$(cmake --build "$build" --target help)
  if grep -q tarvik_window_bench <<<"$available"; then
    targets+=(tarvik_window_bench tarvik_live_bench tarvik-decoder)
  else
    echo "The window library is not configured; the window benchmarks are left out." >&2
    window=0
  fi
fi
echo "Building ${targets[*]} in $build ..." >&2
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null

# Inputs, written again only when the generator changed.
mkdir -p "$data" "$results"
make_input() {  # file, generator options...
  local file=$data/$1
  shift
  if [ ! -s "$file" ] || [ "$build/tarvik-make-pass" -nt "$file" ]; then
    "$build/tarvik-make-pass" "$@" --out "$file" >/dev/null
  fi
}
echo "Writing the inputs into $data ..." >&2
for n in 25000 50000 500000 1000000; do make_input "kiss_$n.kss" --frames $n; done
for n in 100000 200000; do make_input "satnogs_$n.csv" --satnogs-lines $n; done
for n in 100000 200000; do make_input "fs_$n.csv" --fs-lines $n --fs-distinct $((n / 2)); done

export TARVIK_BENCH_DATA=$data
echo "Running the core benchmarks ..." >&2
"$build/tarvik_core_bench" --benchmark_out="$results/core.json" --benchmark_out_format=json >&2
echo "Running the archive benchmarks ..." >&2
"$build/tarvik_archive_bench" --benchmark_out="$results/archive.json" --benchmark_out_format=json >&2
if [ $window = 1 ]; then
  echo "Running the window benchmarks ..." >&2
  QT_QPA_PLATFORM=offscreen "$build/tarvik_window_bench" --benchmark_out="$results/window.json" \
    --benchmark_out_format=json >&2
fi

# The batch decoder as a process: wall time, CPU time (user + system) and peak memory, at N/2 and
# N, three rounds in turns.
echo "Running tarvik-decode --csv ..." >&2
: >"$results/cli.txt"
for round in 1 2 3; do
  for n in 500000 1000000; do
    /usr/bin/time -v "$build/tarvik-decode" --csv "$results/cli_$n.csv" "$data/kiss_$n.kss" \
      >/dev/null 2>"$results/time.txt"
    awk -v n=$n '
      /Elapsed \(wall clock\)/ { t = $NF; k = split(t, p, ":"); s = 0; for (i = 1; i <= k; ++i) s = s * 60 + p[i] }
      /User time \(seconds\)/ || /System time \(seconds\)/ { cpu += $NF }
      /Maximum resident set size/ { m = $NF }
      END {
        printf "CLI_%d wall_ms %.1f\n", n, s * 1000
        printf "CLI_%d cpu_ms %.1f\n", n, cpu * 1000
        printf "CLI_%d rss_mb %.1f\n", n, m / 1024
      }' "$results/time.txt" >>"$results/cli.txt"
  done
done
rm -f "$results"/cli_*.csv "$results/time.txt"

# A season in the window beside the batch decoder with its hex dump: the window opens the capture
# from its command line, draws, saves a screenshot and quits. Three rounds in turns.
if [ $window = 1 ]; then
  echo "Running the window and tarvik-decode --hexdump on 1,000,000 frames ..." >&2
  # The opening is measured: the window adds the capture to its archive after the load, on a
  # thread of its own, and its exit waits for that; a conf.ini of this run's own switches it off.
  mkdir -p "$results/config/Tarvik/tarvik-decoder"
  echo "ARCHIVE=NO" >"$results/config/Tarvik/tarvik-decoder/conf.ini"
  for round in 1 2 3; do
    for side in WINDOW DECODE; do
      if [ $side = WINDOW ]; then
        XDG_CONFIG_HOME="$results/config" QT_QPA_PLATFORM=offscreen /usr/bin/time -v "$build/tarvik-decoder" --screenshot "$results/season.png" \
          "$data/kiss_1000000.kss" >/dev/null 2>"$results/time.txt" || true
      else
        /usr/bin/time -v "$build/tarvik-decode" --hexdump /dev/null "$data/kiss_1000000.kss" >/dev/null 2>"$results/time.txt"
      fi
      awk -v n=SEASON_$side '
        /Elapsed \(wall clock\)/ { t = $NF; k = split(t, p, ":"); s = 0; for (i = 1; i <= k; ++i) s = s * 60 + p[i] }
        /User time \(seconds\)/ || /System time \(seconds\)/ { cpu += $NF }
        /Maximum resident set size/ { m = $NF }
        END {
          printf "%s wall_ms %.1f\n", n, s * 1000
          printf "%s cpu_ms %.1f\n", n, cpu * 1000
          printf "%s rss_mb %.1f\n", n, m / 1024
        }' "$results/time.txt" >>"$results/cli.txt"
    done
  done
  rm -rf "$results/season.png" "$results/time.txt" "$results/config"
fi

# One line per figure: "family key value".
flat=$results/figures.txt
{
  for json in "$results/core.json" "$results/archive.json" $([ $window = 1 ] && echo "$results/window.json"); do
    awk '/"name":/ { n = $2; gsub(/[",]/, "", n); split(n, a, "/"); name = a[1]; sub(/^BM_/, "", name) }
         /^ *"[a-z_]+": -?[0-9.]+(e[-+][0-9]+)?,?$/ && name != "" {
           k = $1; gsub(/[":]/, "", k); v = $2; gsub(/,/, "", v); print name, k, v }' "$json"
  done
  # The fastest run's times, the largest peak memory.
  awk '{ key = $1 " " $2; if (!(key in best) || ($2 == "rss_mb" ? $3 > best[key] : $3 < best[key])) best[key] = $3 }
       END { for (k in best) print k, best[k] }' "$results/cli.txt"
} >"$flat"

awk -v window=$window -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
  { v[$1, $2] = $3 }
  function has(n, k) { return ((n, k) in v) }
  function row(figure, measured, target, ok) {
    printf "| %-54s | %-56s | %-21s | %-4s |\n", figure, measured, target, ok == "" ? "" : (ok ? "PASS" : "FAIL")
  }
  function ms(x) { return x >= 1000 ? sprintf("%.2f s", x / 1000) : sprintf("%.1f ms", x) }
  # Doubling: judged on CPU time, the wall-time ratio beside it. Runs of the same build spread by
  # about 10% on a shared machine, so up to 2.20 counts as doubling; a step that grows with the
  # square of its input shows 4.
  function linear(figure, n) {
    if (!has(n, "linear_cpu")) { row(figure, "not measured", linearTarget, 0); return }
    row(figure, sprintf("CPU x %.2f (%s -> %s), wall x %.2f", v[n, "linear_cpu"], ms(v[n, "half_cpu_ms"]),
                        ms(v[n, "cpu_ms"]), v[n, "linear"]), linearTarget, v[n, "linear_cpu"] <= linearLimit)
  }
  function plain(figure, n) {
    if (!has(n, "op_ms")) { row(figure, "not measured", "", 0); return }
    row(figure, sprintf("%s (CPU %s)", ms(v[n, "op_ms"]), ms(v[n, "cpu_ms"])), "", "")
  }
  END {
    linearTarget = "<= 2.00 x +10% (CPU)"; linearLimit = 2.2
    printf "Load average when the run ended: %s (2 cores, shared)\n\n", load
    printf "| %-54s | %-56s | %-21s | %-4s |\n", "Figure", "Measured (fastest of 5 runs)", "Target", ""
    printf "|%s|%s|%s|%s|\n", "--------------------------------------------------------",
           "----------------------------------------------------------", "-----------------------", "------"
    n = "DecodeKiss"
    row("Floor: read + cut at FEND + unescape, 1,000,000 frames", ms(v[n, "floor_ms"]), "", "")
    row("Floor: the same + upper-case hex of every frame", ms(v[n, "hex_floor_ms"]), "", "")
    row(sprintf("DecodeKissFile with hex dump, 1,000,000 frames"),
        sprintf("%s = %.2f x hex floor (CPU: %.2f x)", ms(v[n, "op_ms"]), v[n, "x_hex_floor"], v[n, "x_hex_floor_cpu"]),
        "<= 3.00 x hex floor", v[n, "x_hex_floor"] <= 3.0)
    linear("  doubling: 500,000 -> 1,000,000 frames", n)
    n = "CsvExport"
    row(sprintf("CSV export of %d records", v[n, "records"]),
        sprintf("%s = %.2f M records/s (CPU: %.2f M/s)", ms(v[n, "op_ms"]), v[n, "records_per_s"] / 1e6,
                v[n, "records_per_cpu_s"] / 1e6), ">= 1.00 M records/s", v[n, "records_per_s"] >= 1e6)
    linear("  doubling: records of 500,000 -> 1,000,000 frames", n)
    n = "DecodeLog"
    row("DecodeLogFile, 200,000 Satnogs lines", sprintf("%s (CPU %s; floor %s)", ms(v[n, "op_ms"]), ms(v[n, "cpu_ms"]),
        ms(v[n, "floor_ms"])), "", "")
    linear("  doubling: 100,000 -> 200,000 lines", n)
    n = "FieldStrengthMerge"
    row("Field-strength merge, 200,000 lines / 100,000 stamps", sprintf("%s (CPU %s; floor %s)", ms(v[n, "op_ms"]),
        ms(v[n, "cpu_ms"]), ms(v[n, "floor_ms"])), "", "")
    linear("  doubling: 100,000 -> 200,000 lines", n)
    n = "FieldStrengthLookup"
    plain("Matched lookup, 100,000 records in 100,000 samples", n)
    linear("  doubling: 50,000 -> 100,000 records and samples", n)
    n = "AssembleAll"
    plain("AssembleAllDownloads, 100 downloads x 500 packets", n)
    linear("  doubling: 50 -> 100 downloads", n)
    n = "ExtractJpegs"
    plain(sprintf("ExtractJpegs, 20 MiB download (%d pictures)", v[n, "pictures"]), n)
    linear("  doubling: 10 -> 20 MiB", n)
    n = "ArchiveAdd"
    if (!has(n, "op_ms")) row("Archive: add a 1,000,000-frame capture", "not measured", "<= 5.00 x decoding it", 0)
    else {
      row("Archive: add a 1,000,000-frame capture to an empty one", sprintf("%s = %.2f x decoding it %s (CPU: %.2f x)",
          ms(v[n, "op_ms"]), v[n, "x_decode"], ms(v[n, "decode_ms"]), v[n, "x_decode_cpu"]), "<= 5.00 x decoding it",
          v[n, "x_decode"] <= 5.0)
      linear("  doubling: 500,000 -> 1,000,000 frames", n)
      row("  archive file", sprintf("%.1f MB = %.2f x the capture, %.1f MB", v[n, "archive_mb"], v[n, "x_size"],
          v[n, "capture_mb"]), "<= 2.00 x capture", v[n, "x_size"] <= 2.0)
    }
    n = "ArchiveLiveFlood"
    if (!has(n, "op_ms")) row("Archive: a live flood of one frame, 50,000 frames", "not measured", "<= 10.00 x one batch", 0)
    else {
      row("Archive: a live flood of one frame, 50,000 in batches of 500", sprintf("%s = %.0f frames/s = %.2f x one batch %s",
          ms(v[n, "op_ms"]), v[n, "frames_per_s"], v[n, "x_batch"], ms(v[n, "batch_ms"])), "<= 10.00 x one batch",
          v[n, "x_batch"] <= 10.0)
      linear("  doubling: 25,000 -> 50,000 frames", n)
    }
    n = "ArchiveDecode"
    if (!has(n, "op_ms")) row("Archive: decode 1,000,000 frames back", "not measured", "<= 2.00 x decoding capture", 0)
    else {
      row("Archive: decode those frames back (DecodeArchive)", sprintf("%s = %.2f x decoding the capture %s (CPU: %.2f x)",
          ms(v[n, "op_ms"]), v[n, "x_decode"], ms(v[n, "decode_ms"]), v[n, "x_decode_cpu"]), "<= 2.00 x decoding capture",
          v[n, "x_decode"] <= 2.0)
      linear("  doubling: 500,000 -> 1,000,000 frames", n)
      row("  peak memory (resident, whole process)", sprintf("%.0f MB", v[n, "peak_mb"]), "< 250 MB", v[n, "peak_mb"] < 250)
    }
    h = "CLI_500000"; f = "CLI_1000000"
    row("tarvik-decode --csv, 1,000,000 frames (process)", sprintf("%s (CPU %s)", ms(v[f, "wall_ms"]), ms(v[f, "cpu_ms"])), "", "")
    row("  doubling: 500,000 -> 1,000,000 frames", sprintf("CPU x %.2f (%s -> %s), wall x %.2f", v[f, "cpu_ms"] / v[h, "cpu_ms"],
        ms(v[h, "cpu_ms"]), ms(v[f, "cpu_ms"]), v[f, "wall_ms"] / v[h, "wall_ms"]), linearTarget, v[f, "cpu_ms"] / v[h, "cpu_ms"] <= linearLimit)
    row("  peak memory", sprintf("%.0f MB (500,000 frames: %.0f MB)", v[f, "rss_mb"], v[h, "rss_mb"]), "< 200 MB", v[f, "rss_mb"] < 200)
    if (window) {
      n = "WindowLoad"
      if (!has(n, "op_ms")) row("Window: open a 50,000-frame capture", "not measured", "<= 2.00 s", 0)
      else {
        row(sprintf("Window: open a 50,000-frame capture, chart drawn"), sprintf("%s (CPU %s)", ms(v[n, "op_ms"]), ms(v[n, "cpu_ms"])),
            "<= 2.00 s", v[n, "op_ms"] <= 2000)
        row("  longest wait between event-loop turns", sprintf("%s (%d turns in the load)", ms(v[n, "max_gap_ms"]), v[n, "event_turns"]),
            "<= 100 ms", v[n, "max_gap_ms"] <= 100)
        linear("  doubling: 25,000 -> 50,000 frames", n)
      }
      n = "ChannelClick"
      if (!has(n, "op_ms")) row("Window: channel click, chart over 50,000 records", "not measured", "<= 20 ms", 0)
      else {
        row("Window: channel click, chart over 50,000 records", sprintf("%s (CPU %s)", ms(v[n, "op_ms"]), ms(v[n, "cpu_ms"])),
            "<= 20 ms", v[n, "op_ms"] <= 20)
        linear("  doubling: 25,000 -> 50,000 records", n)
      }
      w = "SEASON_WINDOW"; d = "SEASON_DECODE"
      if (!has(w, "wall_ms") || !has(d, "wall_ms")) row("Window: open 1,000,000 frames", "not measured", "", 0)
      else {
        row("Window: open 1,000,000 frames (process, to its screenshot)", sprintf("%s = %.2f x tarvik-decode --hexdump %s (CPU %.2f x)",
            ms(v[w, "wall_ms"]), v[w, "wall_ms"] / v[d, "wall_ms"], ms(v[d, "wall_ms"]), v[w, "cpu_ms"] / v[d, "cpu_ms"]),
            "<= 1.50 x", v[w, "wall_ms"] / v[d, "wall_ms"] <= 1.5)
        row("  peak memory", sprintf("%.0f MB = %.2f x tarvik-decode --hexdump %.0f MB", v[w, "rss_mb"], v[w, "rss_mb"] / v[d, "rss_mb"],
            v[d, "rss_mb"]), "<= 1.30 x", v[w, "rss_mb"] / v[d, "rss_mb"] <= 1.3)
      }
      n = "ChartZoomRedraw"
      if (!has(n, "op_ms")) row("Window: chart redrawn at any zoom, 225,101 records", "not measured", "<= 20 ms", 0)
      else {
        row("Window: chart redrawn at any zoom, 225,101 records", sprintf("%s (CPU %s), slowest of 7 zooms", ms(v[n, "op_ms"]),
            ms(v[n, "cpu_ms"])), "<= 20 ms", v[n, "op_ms"] <= 20)
        linear("  doubling: 112,550 -> 225,101 records", n)
      }
      n = "FieldStrengthChart"
      if (!has(n, "op_ms")) row("Window: field-strength chart, 100,000 samples", "not measured", "<= 50 ms", 0)
      else {
        row("Window: field-strength chart, 100,000 samples", sprintf("%s (CPU %s)", ms(v[n, "op_ms"]), ms(v[n, "cpu_ms"])),
            "<= 50 ms", v[n, "op_ms"] <= 50)
        linear("  doubling: 50,000 -> 100,000 samples", n)
      }
    }
  }' "$flat" | tee "$results/table.md"

# Live decoding, apart from the table: frame-to-window latency over a loopback KISS server
# (target: at most 100 ms), memory over eight hours at one frame a second, and a forwarding
# station's frames in the queue file (at most 500 ms) and its end after SIGINT (at most 1.5 s).
if [ $window = 1 ]; then
  echo "Running the live benchmarks ..." >&2
  QT_QPA_PLATFORM=offscreen "$build/tarvik_live_bench" --benchmark_out="$results/live.json" \
    --benchmark_out_format=json 2>/dev/null | grep '^BM_' | tee "$results/live.txt"
fi
