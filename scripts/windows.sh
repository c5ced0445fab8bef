#!/usr/bin/env bash
# The Windows build and its checks: VANTOR.dll (with libVANTOR.dll.a, VANTOR.def and the headers)
# and vantor.exe cross-built with mingw-w64 (preset windows, build/windows), then tested under
# Wine: the DLL's export table, SHA-256 and port names, and vantor.exe programming and verifying
# the simulator built for this machine (build/native) on a pseudo-terminal and over RFC 2217.
# Installs what it needs (Debian 12 packages) when missing; everything builds at low priority.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev wine wine64 googletest libcli11-dev cmake ninja-build g++)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  [[ -n $(ls /var/lib/apt/lists/*_Packages* 2>/dev/null) ]] || $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The simulator runs on the Linux side: a native release build of it alone.
nice -n 19 cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_PROGRAMS=OFF \
  -DVANTOR_BUILD_TESTS=OFF >/dev/null
nice -n 19 cmake --build build/native --target vantor-sim -j2

start=$(date +%s)
nice -n 19 cmake --preset windows -DVANTOR_NATIVE_SIM="$PWD/build/native/sim/vantor-sim" >/dev/null
nice -n 19 cmake --build build/windows -j2
echo "cross-build: $(($(date +%s) - start)) s"

# Wine headless in a prefix of its own, with one wineserver kept running for all the tests.
WINEPREFIX=$(mktemp -d /tmp/vantor-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
wineserver -p
wineboot -i >/dev/null 2>&1
ctest --test-dir build/windows --output-on-failure
