#!/usr/bin/env bash
# The season in the browser, measured side by side in one run on a season of 1,000,000 KISS
# frames (tarvik-make-pass --season 60 --stations 3 --frames 1000000):
#   - the site written (--web) against --from-archive --csv of the same archive, each the fastest
#     of three runs taken in turns;
#   - the update after one new pass (the sample pass added under another call sign);
#   - in headless Chromium: the first chart after navigation, each zoom step, what the first view
#     transferred (bench/web_page.py);
#   - --serve under wrk: data requests a second with 50 clients, and its memory over 100,000 requests.
#   bench/web.sh [BUILD]    (default build-bench, made as bench/run.sh makes it)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-$root/build-bench}
if [ ! -x "$build/tarvik-decode" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_WITH_BENCH=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target tarvik-decode tarvik-make-pass >/dev/null
fi
decode=$build/tarvik-decode
data=$build/bench-data/season
mkdir -p "$data"
if [ ! -s "$data/season.sqlite" ] || [ "$build/tarvik-make-pass" -nt "$data/season.sqlite" ]; then
  rm -f "$data"/season.sqlite*
  "$build/tarvik-make-pass" --season 60 --stations 3 --frames 1000000 --out-dir "$data" >/dev/null
  for call in OH2TRK DL9TRK K1TRK; do "$decode" -q --archive "$data/season.sqlite" --callsign "$call" "$data/season_$call.kss"; done
fi
frames=$(( $(cat "$data"/season_*.kss | tr -cd '\300' | wc -c) / 2 ))  # two FENDs a frame

seconds() {  # the wall time of a command, in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
fastest() { printf '%s\n' "$@" | sort -g | head -1; }

csv=() web=() again=() update=()
for round in 1 2 3; do
  csv+=("$(seconds "$decode" -q --from-archive "$data/season.sqlite" --csv "$data/season.csv")")
  rm -rf "$data/site"
  web+=("$(seconds "$decode" -q --from-archive "$data/season.sqlite" --web "$data/site")")
  again+=("$(seconds "$decode" -q --from-archive "$data/season.sqlite" --web "$data/site")")
  # One new pass: a copy of the archive and of its site, the sample pass added to the copy.
  rm -rf "$data/grown" && mkdir -p "$data/grown" && cp -r "$data/site" "$data/grown/site"
  cp "$data/season.sqlite" "$data/grown/season.sqlite"
  "$decode" -q --archive "$data/grown/season.sqlite" --callsign N0NEW samples/tarvik_pass.kss
  update+=("$(seconds "$decode" -q --from-archive "$data/grown/season.sqlite" --web "$data/grown/site")")
done
csvBest=$(fastest "${csv[@]}") webBest=$(fastest "${web[@]}") againBest=$(fastest "${again[@]}") updateBest=$(fastest "${update[@]}")
ratio=$(echo "scale=2; $webBest / $csvBest" | bc)
updateRatio=$(echo "scale=2; $updateBest / $csvBest" | bc)

# The page in Chromium, served as a station serves it.
port=$(( 20000 + RANDOM % 20000 ))
"$decode" --from-archive "$data/season.sqlite" --serve "127.0.0.1:$port" --web "$data/site" >/dev/null 2>"$data/serve.log" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
# Measured once the server has looked at the archive (its first pass over it): not beside it.
for _ in $(seq 300); do grep -q "site: " "$data/serve.log" && break; sleep 0.1; done
page=$(/usr/bin/python3 bench/web_page.py "http://127.0.0.1:$port/")

# wrk: an envelope file as the page asks for it, 50 clients, then the memory after 100,000 more.
file=$(/usr/bin/python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['envelopes'][1]['c'][22])" "$data/site/site.json")
rssBefore=$(ps -o rss= -p $server)
wrkOut=$(wrk -t2 -c50 -d10s "http://127.0.0.1:$port/data/$file")
rate=$(awk '/Requests\/sec/ {print $2}' <<<"$wrkOut")
total=$(awk '/requests in/ {print $1}' <<<"$wrkOut")
rssAfter=$(ps -o rss= -p $server)
wrk -t2 -c50 -d10s "http://127.0.0.1:$port/data/$file" >/dev/null
rssLast=$(ps -o rss= -p $server)

cat <<TABLE
| Figure ($frames KISS frames, 3 stations, 60 days) | Measured | Target |
|---|---|---|
| --from-archive --csv | ${csvBest} s | |
| --web, a new site | ${webBest} s = ${ratio} x --csv | <= 2 x |
| --web again, nothing changed | ${againBest} s | |
| --web after one new pass | ${updateBest} s = ${updateRatio} x --csv (it decodes the whole span again) | <= 1 s |
$page
| --serve: data requests a second, 50 clients (wrk) | $rate ($total in 10 s) | >= 2000 |
| --serve: resident memory before, after $total requests, after as many again | ${rssBefore} KB, ${rssAfter} KB, ${rssLast} KB | flat |
TABLE
