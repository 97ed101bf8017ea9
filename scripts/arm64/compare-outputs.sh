#!/usr/bin/env bash
# Runs the amd64 and the arm64 tarvik-decode (under qemu-user) on the same inputs and compares every
# output byte for byte: the sample pass, a pass generated here with another seed, and the sample
# served live by a KISS server on the loopback interface. Usage: compare-outputs.sh AMD64_BUILD ARM64_BUILD
set -euo pipefail
amd="$(cd "$1" && pwd)"; arm="$(cd "$2" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
"$amd/tarvik-make-pass" --frames 3000 --seed 11 --out "$work/unseen.kss" >/dev/null
cp "$root/samples/tarvik_pass.kss" "$work/sample.kss"
cp "$root/samples/tarvik_pass_fs1.csv" "$work/fs1.csv"
decode() {  # side, arguments...
  local side=$1; shift
  if [ "$side" = amd64 ]; then "$amd/tarvik-decode" "$@"; else qemu-aarch64-static -L / "$arm/tarvik-decode" "$@"; fi
}
# Serves FILE to the first client on 127.0.0.1 and closes; prints the port.
serve() {
  python3 - "$1" <<'PY' &
import socket, sys
data = open(sys.argv[1], "rb").read()
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(("127.0.0.1", 0)); s.listen(1)
print(s.getsockname()[1], flush=True)
s.settimeout(120)
c, _ = s.accept(); c.sendall(data); c.close()
PY
}
failed=0
for input in sample unseen live; do
  for side in amd64 arm64; do
    out="$side-$input"
    mkdir -p "$work/$out"
    args=(--locale C --csv "$out/out.csv" --hexdump "$out/out.hex" --beacons "$out/out.bcn" --packets "$out/out.pkt"
          --tlm "$out/out.tlm" --missing "$out/out.missing" --downloads "$out")
    if [ $input = live ]; then
      exec 3< <(serve "$work/sample.kss")
      read -r port <&3
      args+=(--kiss-tcp "127.0.0.1:$port" --exit-on-close --capture "$out/live.kss")
    else
      args+=(--continuum fs1.csv --samples "$out/out.samples")
      [ $input = sample ] && args+=(--images 01203)
      args+=("$input.kss")
    fi
    (cd "$work" && decode $side "${args[@]}" >"$out/stdout" 2>"$out/stderr") || true
    rm -f "$work/$out/files.txt"
    sed -i -E 's#^wrote .*/(files|images)/([^/]*)$#wrote \1/\2#' "$work/$out/stdout"
  done
  "$root/scripts/compare-folders.sh" $input "$work/amd64-$input" "$work/arm64-$input" || failed=1
done
exit $failed
