#!/usr/bin/env bash
# Builds SQLite for 64-bit Windows from Debian's own sqlite3 source, once, into a cache folder:
# the amalgamation made with the source's own configure, compiled by the mingw-w64 gcc into a
# static library. Usage: build-sqlite.sh CACHE_DIR; prints the installed prefix on its last line.
set -euo pipefail
cache="$1"
version=$(dpkg-query -W -f='${Version}' libsqlite3-dev)
prefix="$cache/sqlite-${version//[^0-9A-Za-z.]/_}"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$cache/src"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
  > "$apt_dir/sources.list"
apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1)
src_dir=$(ls -d "$cache"/src/sqlite3-*/ 2>/dev/null | head -1 || true)
if [ -z "$src_dir" ]; then
  apt-get "${apt_opts[@]}" -qq update
  (cd "$cache/src" && apt-get "${apt_opts[@]}" -qq source "sqlite3=$version")
  src_dir=$(ls -d "$cache"/src/sqlite3-*/ | head -1)
fi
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
