#!/usr/bin/env bash
# The main job against the simulator: starts vantor-sim (simulated adapter and MSP430 target) on a
# pseudo-terminal at real wire timing and drives it with vantor.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh
cmake --preset release >/dev/null
cmake --build --preset release --target vantor vantor-sim

bin=build/release
workdir=$(mktemp -d)
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; rm -rf "$workdir"' EXIT

"$bin/sim/vantor-sim" --real-time --link "$workdir/port" >"$workdir/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -e "$workdir/port" ] && break; sleep 0.05; done

vantor() { "$bin/tools/vantor/vantor" --port "$workdir/port" "$@"; }
echo "== identify the adapter";          vantor identify
echo "== power the target";              vantor power on
echo "== start the bootstrap loader";    vantor start-bootloader
echo "== reset into the application";    vantor reset
echo "== done"
