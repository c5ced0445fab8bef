#!/usr/bin/env bash
# Starts a dialog program against the simulator: vantor-sim (simulated adapter and MSP430 target)
# on a pseudo-terminal at real wire timing, and the program with --port on it. With a display the
# window opens there and the script waits until it is closed; without one it runs under Xvfb, saves
# a screenshot (build/screenshots/<program>.png) and ends the program.
#
#   scripts/demo-gui.sh [marlquin|tessmoor|drovelin]
#
# VANTOR_BUILD_DIR=<folder> uses binaries built there instead of building the release preset.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-marlquin}
case "$program" in
  marlquin | tessmoor | drovelin) ;;
  *) echo "usage: $0 [marlquin|tessmoor|drovelin]" >&2; exit 2 ;;
esac

if [ -n "${VANTOR_BUILD_DIR:-}" ]; then
  bin=$VANTOR_BUILD_DIR
else
  bash scripts/setup-debian.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target vantor-sim "$program"
  bin=build/release
fi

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

# The program writes EventLog.txt into its working folder, and keeps its settings in a profile
# of its own here, so the demo leaves the user's own settings alone.
export XDG_CONFIG_HOME="$workdir/config" XDG_DATA_HOME="$workdir/data"
run=("$(pwd)/$bin/programs/$program/$program" --port "$workdir/port")
cd "$workdir"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "== $program on the simulated board; close its window to end"
  "${run[@]}"
  exit 0
fi

shots=$OLDPWD/build/screenshots
mkdir -p "$shots"
echo "== no display: $program under Xvfb, screenshot to build/screenshots/$program.png"
xvfb-run -a -s "-screen 0 1024x768x24" bash -ec '
  "$@" &
  pid=$!
  # The start (port, adapter identification at 9600 baud) takes well under a second.
  sleep 3
  import -window root "'"$shots/$program.png"'"
  kill -TERM $pid; wait $pid
' _ "${run[@]}"
if [ -f EventLog.txt ]; then
  echo "== EventLog.txt of the run:"
  tr -d '\r' <EventLog.txt
  echo
fi
