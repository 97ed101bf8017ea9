#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop and a user will find there:
# every file in its place, the desktop entry, metainfo and MIME package accepted by the freedesktop
# tools (where they are installed), man pages that render cleanly and know every option, and the
# installed batch decoder working on the installed samples.
# usage: check_install.sh BUILD_DIR
set -uo pipefail
build=$1
id=net.tarvik.decoder
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "skipped: $*"; }

if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"; rm -f "$prefix.log"
  echo "FAIL: cmake --install"; exit 1
fi
rm -f "$prefix.log"

for f in bin/tarvik-decoder bin/tarvik-decode \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg share/mime/packages/$id.xml \
         share/man/man1/tarvik-decode.1 share/man/man1/tarvik-decoder.1 \
         share/tarvik-decoder/samples/tarvik_pass.kss share/tarvik-decoder/samples/tarvik_pass_satnogs.csv \
         share/doc/tarvik-decoder/copyright share/doc/tarvik-decoder/examples/tarvik-station \
         lib/systemd/system/tarvik-station.service; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for f in bin/tarvik-decoder bin/tarvik-decode; do
  [ -x "$prefix/$f" ] || fail "$f is not executable"
done
# The station service starts the installed batch decoder with options it knows.
unit=$prefix/lib/systemd/system/tarvik-station.service
grep -q "^ExecStart=$prefix/bin/tarvik-decode --quiet \$KISS_SOURCE --archive " "$unit" ||
  fail "the service does not start the installed tarvik-decode: $(grep ExecStart "$unit")"

desktop=$prefix/share/applications/$id.desktop
if command -v desktop-file-validate >/dev/null; then
  # Hints and warnings exit 0: any output at all counts.
  report=$(desktop-file-validate "$desktop" 2>&1)
  [ $? -eq 0 ] && [ -z "$report" ] || fail "desktop-file-validate: $report"
else
  skip "desktop-file-validate is not installed"
fi
if command -v appstreamcli >/dev/null; then
  report=$(appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $report"
  grep -q "^[EWIP]:" <<<"$report" && fail "appstreamcli validate has remarks: $report"
else
  skip "appstreamcli is not installed"
fi

# A double-click finds the window only when the three files name the same type.
desktop_types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d' | sort)
mime_types=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$prefix/share/mime/packages/$id.xml" | sort)
meta_types=$(sed -n 's/.*<mediatype>\([^<]*\)<.*/\1/p' "$prefix/share/metainfo/$id.metainfo.xml" | sort)
[ -n "$desktop_types" ] && [ "$desktop_types" = "$mime_types" ] && [ "$desktop_types" = "$meta_types" ] ||
  fail "MIME types differ: desktop entry [$desktop_types], MIME package [$mime_types], metainfo [$meta_types]"
grep -q '^Exec=tarvik-decoder %F$' "$desktop" || fail "the desktop entry does not start tarvik-decoder with the files"

if command -v update-mime-database >/dev/null; then
  # It warns about a folder outside the desktop's search path: the prefix is put on it.
  report=$(XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
           update-mime-database "$prefix/share/mime" 2>&1)
  [ -z "$report" ] || fail "update-mime-database: $report"
  grep -q '\*\.kss' "$prefix/share/mime/globs2" 2>/dev/null || fail "the MIME database has no *.kss glob"
else
  skip "update-mime-database is not installed"
fi

samples=$prefix/share/tarvik-decoder/samples
for page in tarvik-decode tarvik-decoder; do
  file=$prefix/share/man/man1/$page.1
  grep -q '@[A-Z_]*@' "$file" && fail "$page.1 has an unfilled placeholder"
  grep -qF "$samples" "$file" || fail "$page.1 does not name the installed samples folder"
  if command -v groff >/dev/null; then
    report=$(groff -man -Tutf8 -ww -z "$file" 2>&1)
    [ -z "$report" ] || fail "groff on $page.1: $report"
  fi
done
# The build's own copies are for the configured prefix: an install leaves no folder of its own there.
for page in "$build"/dist/man/*.1; do
  grep -q '@[A-Z_]*@' "$page" && fail "$page has an unfilled placeholder"
  grep -qF "$prefix" "$page" && fail "$page names the temporary install prefix"
done
# Every option of the batch decoder's usage is described in its man page.
for option in $("$prefix/bin/tarvik-decode" --help | grep -o -- '--[a-z]*' | sort -u); do
  grep -qF -- "\\-\\${option:1}" "$prefix/share/man/man1/tarvik-decode.1" ||
    fail "tarvik-decode.1 does not describe $option"
done

output=$("$prefix/bin/tarvik-decode" "$samples/tarvik_pass.kss" 2>&1) ||
  fail "the installed tarvik-decode cannot decode the installed sample: $output"

[ $failures -eq 0 ] && echo "install into a temporary prefix: all checks passed"
[ $failures -eq 0 ]
