#!/usr/bin/env bash
# The main job against the simulator: starts vantor-sim (simulated adapter and MSP430 target) on a
# pseudo-terminal at real wire timing (9600 baud, 8E1), then programs the sample firmware with
# vantor, verifies it against the image and reads it back into a new file.
#
# VANTOR_BUILD_DIR=<folder> (absolute, or relative to where the script is started) uses binaries
# built there instead of building the release preset.
set -euo pipefail
started_in=$(pwd)
cd "$(dirname "$0")/.."

if [ -n "${VANTOR_BUILD_DIR:-}" ]; then
  bin=$(cd "$started_in" && cd "$VANTOR_BUILD_DIR" 2>/dev/null && pwd) ||
    { echo "demo: VANTOR_BUILD_DIR $VANTOR_BUILD_DIR is not a folder" >&2; exit 1; }
else
  bash scripts/setup-debian.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target vantor vantor-sim
  bin=build/release
fi

image=examples/blink-f149.txt
workdir=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$workdir"
}
trap cleanup EXIT

"$bin/sim/vantor-sim" --real-time --link "$workdir/port" >"$workdir/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -e "$workdir/port" ] && break; sleep 0.05; done

vantor() { "$bin/tools/vantor/vantor" --port "$workdir/port" "$@"; }
echo "== program $image into the simulated F149"
vantor program "$image"
echo "== verify the target against the image"
vantor verify "$image"
echo "== read the code and table back into a new file"
vantor read --password-file "$image" "$workdir/readback.txt" 1100 0x900
head -n 4 "$workdir/readback.txt"
echo "== done: the simulated target holds $image"
