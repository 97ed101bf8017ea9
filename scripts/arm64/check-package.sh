#!/usr/bin/env bash
# The arm64 package as a station installs it: apt resolves its dependencies for arm64 (simulated:
# nothing is installed), it holds what the amd64 package holds and no path of the build machine,
# and its programs run from the unpacked package under qemu-user with this machine's arm64
# libraries: --version, a live run against a loopback KISS server with --archive and --submit to
# a loopback telemetry server, and the window's --screenshot under Xvfb. Usage: check-package.sh DEB
set -uo pipefail
deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() { qemu-aarch64-static -L / "$@"; }

[ "$(dpkg-deb --field "$deb" Architecture)" = arm64 ] || fail "the package is not for arm64"
depends=$(dpkg-deb --field "$deb" Depends)
grep -q "libqt6core6" <<<"$depends" || fail "Depends names no Qt library: $depends"
if apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.txt" 2>&1; then
  echo "apt resolves the dependencies for arm64: $depends"
else
  fail "apt cannot install it: $(tail -5 "$work/apt.txt")"
fi

tree=$work/tree
dpkg-deb -x "$deb" "$tree"
for f in usr/bin/tarvik-decode usr/bin/tarvik-decoder usr/share/man/man1/tarvik-decode.1 \
         usr/share/applications/net.tarvik.decoder.desktop usr/share/mime/packages/net.tarvik.decoder.xml \
         usr/share/tarvik-decoder/samples/tarvik_pass.kss usr/lib/systemd/system/tarvik-station.service \
         usr/share/doc/tarvik-decoder/examples/tarvik-station usr/share/doc/tarvik-decoder/copyright; do
  [ -e "$tree/$f" ] || fail "$f is not in the package"
done
file "$tree/usr/bin/tarvik-decode" | grep -q "ARM aarch64" || fail "tarvik-decode is not an arm64 program"
# Qt's host tools and paths report the build machine's folders: none may end up in the package.
if grep -rlI -e "$root" -e "/usr/local" -e "x86_64-linux-gnu" "$tree" >"$work/paths.txt"; then
  fail "build-machine paths in: $(tr '\n' ' ' <"$work/paths.txt")"
fi
grep -q "^ExecStart=/usr/bin/tarvik-decode " "$tree/usr/lib/systemd/system/tarvik-station.service" ||
  fail "the service does not start the installed tarvik-decode"

version=$(run "$tree/usr/bin/tarvik-decode" --version) || fail "tarvik-decode --version"
echo "$version"

# A live run as the station service runs it: a KISS server and a telemetry server on loopback.
python3 - "$root/samples/tarvik_pass.kss" >"$work/servers.txt" 2>&1 <<'PY' &
import http.server, socket, sys, threading
data = open(sys.argv[1], "rb").read()
kiss = socket.socket(); kiss.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); kiss.bind(("127.0.0.1", 0)); kiss.listen(1)
class Telemetry(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.send_response(201); self.send_header("Content-Length", "0"); self.end_headers()
    def log_message(self, *args): pass
web = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Telemetry)
threading.Thread(target=web.serve_forever, daemon=True).start()
print(kiss.getsockname()[1], web.server_address[1], flush=True)
kiss.settimeout(300)
c, _ = kiss.accept(); c.sendall(data); c.close()
threading.Event().wait(60)
PY
servers=$!
for _ in $(seq 50); do [ -s "$work/servers.txt" ] && break; sleep 0.1; done
read -r kissPort webPort <"$work/servers.txt"
mkdir -p "$work/station"
(cd "$work/station" && run "$tree/usr/bin/tarvik-decode" --kiss-tcp "127.0.0.1:$kissPort" --exit-on-close \
  --archive archive.sqlite --callsign K1ABC --submit "http://127.0.0.1:$webPort/api/telemetry/" --norad 99999 \
  --latitude 50.77 --longitude -2.02 --queue queue.txt --submit-wait 30 >live.out 2>live.err) ||
  fail "the live run: $(cat "$work/station/live.err")"
kill $servers 2>/dev/null
grep -q "^submitted: [1-9][0-9]* accepted, 0 rejected, 0 queued" "$work/station/live.out" ||
  fail "not every frame was forwarded: $(grep submitted "$work/station/live.out")"
grep -q "^archive: [1-9][0-9]* receptions added" "$work/station/live.out" "$work/station/live.err" ||
  fail "nothing was archived: $(cat "$work/station/live.out")"
(cd "$work/station" && run "$tree/usr/bin/tarvik-decode" --from-archive archive.sqlite --locale C --csv archived.csv \
  >/dev/null 2>&1 && run "$tree/usr/bin/tarvik-decode" --locale C --csv captured.csv captures/*.kss >/dev/null 2>&1) ||
  fail "decoding the archive or the capture"
cmp -s "$work/station/archived.csv" "$work/station/captured.csv" || fail "the archive does not hold what the capture holds"
echo "live run: $(grep -h "^archive:\|^submitted:" "$work/station/live.out" "$work/station/live.err" | tr '\n' ' ')"

# The window, drawn on a virtual display.
shot=$work/window.png
if command -v xvfb-run >/dev/null; then
  QT_QPA_PLATFORM=xcb xvfb-run -a qemu-aarch64-static -L / "$tree/usr/bin/tarvik-decoder" --screenshot "$shot" \
    "$tree/usr/share/tarvik-decoder/samples/tarvik_pass.kss" >"$work/window.txt" 2>&1 || fail "the window: $(cat "$work/window.txt")"
  [ "$(stat -c %s "$shot" 2>/dev/null || echo 0)" -gt 20000 ] || fail "no screenshot of the window"
  [ -n "${SCREENSHOT:-}" ] && cp "$shot" "$SCREENSHOT"
  echo "window: screenshot of $(stat -c %s "$shot" 2>/dev/null) bytes"
else
  fail "xvfb-run is not installed"
fi
[ $failures -eq 0 ] && echo "the arm64 package installs and runs" || echo "$failures failures"
exit $((failures > 0))
