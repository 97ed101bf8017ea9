#!/usr/bin/env bash
# Builds Qt Base for 64-bit Windows from Debian's own qt6-base source, once, into a cache folder
# outside the checkout. A later run reuses the cache unless the Qt version or the configure line
# changed. Usage: build-qt.sh CACHE_DIR; prints the installed prefix on its last line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cache="$1"
mkdir -p "$cache"
jobs=$(nproc)

# Host Qt (moc, rcc, uic) comes from the Debian packages; the cross build must match its version.
qt_version=$(dpkg-query -W -f='${Version}' "qt6-base-dev:$(dpkg --print-architecture)" | sed 's/+.*//; s/-.*//')

configure_args=(
  -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_dbus=OFF
  -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF -DFEATURE_freetype=ON
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_concurrent=ON -DFEATURE_testlib=ON -DFEATURE_sql=OFF -DFEATURE_xml=ON
)
# The key holds what the build depends on, not where this checkout is: the toolchain by its content.
key=$(printf '%s\n' "$qt_version" "${configure_args[@]}" "$(cat "$here/toolchain-mingw64.cmake")" \
      | sha256sum | cut -c1-12)
# (The patches below are part of the source: after changing one, remove the cache folder.)
prefix="$cache/qt-$qt_version-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

src_dir=$("$here/debian-source.sh" "$cache" qt6-base "$(dpkg-query -W -f='${Version}' "qt6-base-dev:$(dpkg --print-architecture)")" "qt6-base-$qt_version")

# Our own small patches for a Qt without OpenGL; each applied once.
for patch in "$here"/qt-patches/*.patch; do
  if patch -d "$src_dir" -p1 -N --dry-run -s < "$patch" >/dev/null 2>&1; then
    patch -d "$src_dir" -p1 -N -s < "$patch" >&2
  fi
done

build="$cache/qt-build-$key"
cmake -S "$src_dir" -B "$build" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-mingw64.cmake" \
  "${configure_args[@]}" >&2
cmake --build "$build" -j"$jobs" >&2
cmake --install "$build" >&2
touch "$prefix/.complete"
rm -rf "$build"
echo "$prefix"
