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
  binutils-multiarch  # objcopy, which reads MSP430 ELF files, as the ELF reader's oracle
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
  # apt and dpkg tell every package they unpack and set up, hundreds of lines on a fresh machine:
  # their output goes to a file, shown whole only when they fail. The variable goes through env,
  # as sudo would drop it from the environment.
  log=$(mktemp -t vantor-apt.XXXXXX)
  echo "Installing ${#missing[@]} Debian packages with apt-get: ${missing[*]}"
  if ! { "${sudo_cmd[@]}" apt-get update -qq &&
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    echo "apt-get failed; what it said:" >&2
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
fi
