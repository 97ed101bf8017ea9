#!/usr/bin/env bash
# Unpacks Debian's source of a package into CACHE/src once, through a private apt configuration
# with a deb-src line (nothing on the system changes), and prints the source folder.
# Usage: debian-source.sh CACHE PACKAGE VERSION FOLDER_PREFIX
set -euo pipefail
cache="$1"; package="$2"; version="$3"; folder="$4"
existing=$(ls -d "$cache"/src/"$folder"*/ 2>/dev/null | head -1 || true)
if [ -n "$existing" ]; then
  echo "${existing%/}"
  exit 0
fi
apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$cache/src"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
  > "$apt_dir/sources.list"
apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1)
apt-get "${apt_opts[@]}" -qq update >&2
(cd "$cache/src" && apt-get "${apt_opts[@]}" -qq source "$package=$version" >&2)
found=$(ls -d "$cache"/src/"$folder"*/ | head -1)
echo "${found%/}"
