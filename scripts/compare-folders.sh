#!/usr/bin/env bash
# Compares the outputs two builds wrote for one input, every file byte for byte but their standard
# error (which names paths of its own system). Usage: compare-folders.sh NAME FOLDER_A FOLDER_B
# Exit status 1 when they differ or either wrote no CSV.
set -uo pipefail
name=$1 a=$2 b=$3
if [ ! -s "$a/out.csv" ] || [ ! -s "$b/out.csv" ]; then
  echo "NO OUTPUTS: $name"; cat "$a/stderr" "$b/stderr"; exit 1
fi
if diff -r "$a" "$b" -x stderr >"$a.diff"; then
  echo "same bytes: $name ($(find "$a" -type f ! -name stderr | wc -l) files, standard output included)"
  exit 0
fi
echo "DIFFERENT: $name"; head -20 "$a.diff"
exit 1
