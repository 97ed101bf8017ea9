#!/usr/bin/env bash
# Runs the Windows batch decoder (under wine) and the Linux one on the same inputs and compares
# every output byte for byte: the sample pass and a pass made here with another seed.
# Usage: compare-outputs.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
linux="$1"; windows="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$linux/tarvik-make-pass" --frames 3000 --seed 11 --out "$work/unseen.kss" >/dev/null
cp "$root/samples/tarvik_pass.kss" "$work/sample.kss"
cp "$root/samples/tarvik_pass_fs1.csv" "$work/fs1.csv"
failed=0
for input in sample unseen; do
  for side in linux windows; do
    mkdir -p "$work/$side-$input"
    args=(--locale C --csv "$side-$input/out.csv" --hexdump "$side-$input/out.hex" --beacons "$side-$input/out.bcn"
          --packets "$side-$input/out.pkt" --tlm "$side-$input/out.tlm" --missing "$side-$input/out.missing"
          --continuum fs1.csv --samples "$side-$input/out.samples" --downloads "$side-$input" --images 01203
          "$input.kss")
    if [ $side = linux ]; then
      (cd "$work" && "$linux/tarvik-decode" "${args[@]}" >"$side-$input/stdout" 2>"$side-$input/stderr") || true
    else
      (cd "$work" && wine "$windows/tarvik-decode.exe" "${args[@]}" >"$side-$input/stdout" 2>"$side-$input/stderr") || true
    fi
    # The standard output is the summary; the index names the downloads' files by their paths.
    rm -f "$work/$side-$input/files.txt"
  done
  if diff -r "$work/linux-$input" "$work/windows-$input" -x stderr >"$work/diff-$input.txt"; then
    echo "same bytes: $input ($(ls "$work/linux-$input" | wc -l) outputs)"
  else
    echo "DIFFERENT: $input"; head -20 "$work/diff-$input.txt"; failed=1
  fi
done
exit $failed
