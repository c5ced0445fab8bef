#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests, the demo and the Debian package
# (scripts/package-deb.sh: dpkg-dev, file, lintian) need. Safe to run again: only missing packages
# are installed, and apt's lists are refreshed only when something is missing. Given package
# names, it installs those instead (scripts/windows-setup.sh passes the Windows build's).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format clang-tidy
  googletest libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  qt6-base-dev xvfb xauth libsodium-dev libsecret-1-dev gnome-keyring dbus imagemagick desktop-file-utils fonts-dejavu-core
  srecord python3 python3-serial ser2net libssl-dev
  dpkg-dev file lintian
)
if (($#)); then
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
