#!/usr/bin/env bash
# The Windows build and its checks: VANTOR.dll (with libVANTOR.dll.a, VANTOR.def and the headers)
# and vantor.exe cross-built with mingw-w64 (preset windows, build/windows), then tested under
# Wine: the DLL's export table, SHA-256 and port names, the image tests, the RFC 2217 decoder and
# wire-trace tests, the serial backend table (Win32 on a pseudo-terminal of the Linux side, RFC 2217
# on Winsock), and vantor.exe programming and verifying the simulator built for this machine
# (build/native) on a pseudo-terminal, over RFC 2217 and wired directly.
# Installs what it needs (scripts/windows-setup.sh); everything builds at low priority. Last, the
# release zip is made from this build and checked (scripts/windows-release.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/windows-setup.sh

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
# The server's own output goes to a file: it takes the first pseudo-terminal a test opens as its
# terminal, and when the simulator closes that one it dumps its objects on the hang-up.
wineserver -p >"$WINEPREFIX/wineserver.log" 2>&1
wineboot -i >/dev/null 2>&1 </dev/null
ctest --test-dir build/windows --output-on-failure
bash scripts/windows-release.sh build/windows
