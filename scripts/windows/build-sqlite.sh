#!/usr/bin/env bash
# Builds SQLite for 64-bit Windows from Debian's own sqlite3 source, once, into a cache folder:
# the amalgamation made with the source's own configure, compiled by the mingw-w64 gcc into a
# static library. Usage: build-sqlite.sh CACHE_DIR; prints the installed prefix on its last line.
set -euo pipefail
cache="$1"
# The build machine's own: with the arm64 packages beside them (scripts/build-arm64.sh) a name
# alone would list both versions.
version=$(dpkg-query -W -f='${Version}' "libsqlite3-dev:$(dpkg --print-architecture)")
prefix="$cache/sqlite-${version//[^0-9A-Za-z.]/_}"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
src_dir=$("$(dirname "$0")/debian-source.sh" "$cache" sqlite3 "$version" sqlite3-)
work="$cache/sqlite-build"
rm -rf "$work"
mkdir -p "$work"
# The amalgamation is made on this machine (it runs tclsh), then compiled for Windows.
(cd "$work" && "$src_dir/configure" --disable-tcl >&2 && make sqlite3.c >&2)
mkdir -p "$prefix/include" "$prefix/lib"
x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5=0 -c "$work/sqlite3.c" -o "$work/sqlite3.o"
x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
cp "$work/sqlite3.h" "$work/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$work/sqlite3.h" "$prefix/include/"
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
