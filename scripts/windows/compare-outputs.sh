#!/usr/bin/env bash
# Unpacks the Windows zip into an empty folder and runs its batch decoder (under wine) and the Linux
# one on the same inputs, comparing every output byte for byte: the sample pass and a pass made
# here with another seed. Usage: compare-outputs.sh LINUX_BUILD ZIP
set -euo pipefail
linux="$(cd "$1" && pwd)"; zip="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export WINEDEBUG=-all
(cd "$work" && unzip -q "$zip")
windows=$(ls -d "$work"/tarvik-decoder-*-win64)
"$linux/tarvik-make-pass" --frames 3000 --seed 11 --out "$work/unseen.kss" >/dev/null
cp "$root/samples/tarvik_pass.kss" "$work/sample.kss"
cp "$root/samples/tarvik_pass_fs1.csv" "$work/fs1.csv"
failed=0
for input in sample unseen; do
  for side in linux windows; do
    mkdir -p "$work/$side-$input"
    args=(--locale C --csv "$side-$input/out.csv" --hexdump "$side-$input/out.hex" --beacons "$side-$input/out.bcn"
          --packets "$side-$input/out.pkt" --tlm "$side-$input/out.tlm" --missing "$side-$input/out.missing"
          --continuum fs1.csv --samples "$side-$input/out.samples" --downloads "$side-$input")
    [ $input = sample ] && args+=(--images 01203)
    args+=("$input.kss")
    if [ $side = linux ]; then
      (cd "$work" && "$linux/tarvik-decode" "${args[@]}" >"$side-$input/stdout" 2>"$side-$input/stderr") || true
    else
      (cd "$work" && wine "$windows/tarvik-decode.exe" "${args[@]}" >"$side-$input/stdout" 2>"$side-$input/stderr") || true
    fi
    # The index and the summary's "wrote" lines name each file by its absolute path, which differs
    # by system: the index goes, the lines keep what follows the run's folder.
    rm -f "$work/$side-$input/files.txt"
    sed -i -E 's#^wrote .*[/\\](files|images)[/\\]([^/\\]*)$#wrote \1/\2#' "$work/$side-$input/stdout"
  done
  "$root/scripts/compare-folders.sh" $input "$work/linux-$input" "$work/windows-$input" || failed=1
done
exit $failed
