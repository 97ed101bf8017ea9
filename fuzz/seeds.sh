#!/usr/bin/env bash
# Gathers the seed corpora into OUT/<target>/ from the sample pass and the shared real captures.
# The real captures stay outside the repository; they are copied at build time only.
# Large files are cut to their first 64 KiB: the fuzzer mutates small inputs much faster.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
realdata="${TARVIK_REALDATA_DIR:-$root/../shared/realdata}"
cap=65536

add() {  # add TARGET FILE...
    local target="$1"; shift
    mkdir -p "$out/$target"
    for f in "$@"; do
        [ -f "$f" ] || continue
        head -c "$cap" "$f" >"$out/$target/$(basename "$f")"
    done
}

shopt -s nullglob
add kiss "$root"/samples/*.kss "$realdata"/*.kss "$realdata"/*.kiss "$realdata"/*.gsr
add downloads "$root"/samples/*.kss
add live "$root"/samples/*.kss "$realdata"/*.kss
add satnogs "$root"/samples/*satnogs*.csv "$realdata"/satnogs_*.csv
add fieldstrength "$root"/samples/*_fs*.csv
add jpeg "$root"/samples/*.jpg "$realdata"/*.jpg

# Small hand-made cases the real files do not hold.
printf '\xc0\xc0\xc0\xc0' >"$out/kiss/only-fends"
printf '\xc0\x00\xdb\xdc\xdb\xdd\xdb\x41\xc0' >"$out/kiss/escapes"
printf '2018-03-07 21:45:09,-97.5\r\n2018-03-07 21:45:09;-96,5;x\nTime;Level\n' >"$out/fieldstrength/mixed"
printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00\xff\xd9\xff\xd8\x00\xff\xd9\xff\xd8JFIF' >"$out/jpeg/two-and-a-half"
# A picture sent down in two download packets of download 3 (the last frame byte is no payload).
hdr='\xc0\x00\x86\xa2\x40\x40\x40\x40\x60\x92\xac\xa2\xb4\xb0\x40\xe1\x03\xf0TV7'
{ printf "$hdr"'\x01\x00\x03\x00\x03\x06\x00\x00\x00\x00\x00\xff\xd8\xff\xe0JF\x00\xc0'
  printf "$hdr"'\x02\x00\x03\x00\x03\x04\x00\x00\x00\x00\x00IF\xff\xd9\x00\xc0'; } >"$out/downloads/two-packets.kss"
# A download file as reassembly writes it: pictures joined with other bytes between them.
pics=("$root"/samples/*.jpg)
if [ ${#pics[@]} -ge 2 ]; then
    { head -c 100 /dev/zero; cat "${pics[0]}"; printf 'between'; cat "${pics[1]}"; } | head -c "$cap" >"$out/jpeg/download.bin"
fi
