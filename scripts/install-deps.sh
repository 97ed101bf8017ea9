#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the window need, when missing; or, with
# package names as arguments, those (the Windows build's tools).
set -euo pipefail
packages=(g++ make cmake qt6-base-dev libgtest-dev libbenchmark-dev xvfb xauth clang libclang-rt-14-dev
          fonts-dejavu-core time qt6-serialport-dev desktop-file-utils appstream ccache
          dpkg-dev file shared-mime-info groff-base libsqlite3-dev qt6-base-dev-tools
          libcpp-httplib-dev nlohmann-json3-dev zlib1g-dev pkg-config chromium chromium-driver python3-selenium wrk procps)
[ $# -gt 0 ] && packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
