#!/usr/bin/env bash
# Puts the Windows programs, every DLL and Qt plugin they load, the sample pass and a README into
# one zip. The DLLs are found from the executables' own import tables (and those of the DLLs and
# plugins they bring), in the Qt prefix and the mingw-w64 runtime folders; what is not found
# there is Windows' own. Usage: package.sh BUILD_DIR QT_PREFIX VERSION
set -euo pipefail
build="$1"; qt="$2"; version="$3"
root="$(cd "$(dirname "$0")/../.." && pwd)"
name="tarvik-decoder-$version-win64"
stage="$build/$name"
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage"
cp "$build/tarvik-decoder.exe" "$build/tarvik-decode.exe" "$stage/"
# The plugins the window needs: the Windows platform (and offscreen for --screenshot without a
# desktop), the native style, JPEG pictures, and TLS for fetching and forwarding.
for plugin in platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll \
              imageformats/qjpeg.dll tls/qschannelbackend.dll; do
  if [ -f "$qt/plugins/$plugin" ]; then
    mkdir -p "$stage/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$stage/$plugin"
  fi
done
search=("$qt/bin" "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
        /usr/x86_64-w64-mingw32/lib /usr/lib/gcc/x86_64-w64-mingw32/*-posix)
declare -A seen=()
queue=("$stage"/*.exe "$stage"/*/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
  file="${queue[0]}"; queue=("${queue[@]:1}")
  while read -r dll; do
    key="${dll,,}"
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    for dir in "${search[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$stage/"
        queue+=("$stage/$dll")
        break
      fi
    done
  done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
mkdir -p "$stage/samples"
cp "$root"/samples/tarvik_pass* "$stage/samples/"
cp "$root/dist/windows/README.txt" "$stage/README.txt"
cp "$root/web/vendor/uplot/LICENSE" "$stage/uPlot-LICENSE.txt"  # the season page's chart library
sed -i 's/$/\r/' "$stage/README.txt"
(cd "$build" && zip -qr "$name.zip" "$name")
echo "$build/$name.zip"
