#!/usr/bin/env bash
# Starts a dialog program against the simulator: vantor-sim (simulated adapter and MSP430 target)
# on a pseudo-terminal at real wire timing, and the program with --port on it. With a display the
# window opens there and the script waits until it is closed; without one it runs under Xvfb, saves
# a screenshot (build/screenshots/<program>.png, or in VANTOR_SCREENSHOT_DIR) and ends the program.
#
#   scripts/demo-gui.sh [marlquin|tessmoor|drovelin]
#
# VANTOR_BUILD_DIR=<folder> (absolute, or relative to where the script is started) uses binaries
# built there instead of building the release preset.
set -euo pipefail
started_in=$(pwd)
cd "$(dirname "$0")/.."
checkout=$(pwd)

program=${1:-marlquin}
case "$program" in
  marlquin | tessmoor | drovelin) ;;
  *) echo "usage: $0 [marlquin|tessmoor|drovelin]" >&2; exit 2 ;;
esac

if [ -n "${VANTOR_BUILD_DIR:-}" ]; then
  bin=$(cd "$started_in" && cd "$VANTOR_BUILD_DIR" 2>/dev/null && pwd) ||
    { echo "demo-gui: VANTOR_BUILD_DIR $VANTOR_BUILD_DIR is not a folder" >&2; exit 1; }
else
  bash scripts/setup-debian.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target vantor-sim "$program"
  bin=$checkout/build/release
fi
sim=$bin/sim/vantor-sim
gui=$bin/programs/$program/$program
for binary in "$sim" "$gui"; do
  [ -x "$binary" ] || { echo "demo-gui: $binary is missing: build it there first" >&2; exit 1; }
done

workdir=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$workdir"
}
trap cleanup EXIT

"$sim" --real-time --link "$workdir/port" >"$workdir/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -e "$workdir/port" ] && break; sleep 0.05; done
[ -e "$workdir/port" ] || { echo "demo-gui: vantor-sim did not start:" >&2; cat "$workdir/sim.out" >&2; exit 1; }

# The program writes EventLog.txt into its working folder, and keeps its settings in a profile
# of its own here, so the demo leaves the user's own settings alone.
export XDG_CONFIG_HOME="$workdir/config" XDG_DATA_HOME="$workdir/data"
cd "$workdir"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "== $program on the simulated board; close its window to end"
  "$gui" --port "$workdir/port"
  exit 0
fi

shots=${VANTOR_SCREENSHOT_DIR:-$checkout/build/screenshots}
mkdir -p "$shots"
shot=$shots/$program.png
echo "== no display: $program under Xvfb, screenshot to $shot"
rm -f "$shot"
# The screenshot is taken only of a program that is still running (a blank screen says nothing),
# and lands under its name only once it is whole.
xvfb-run -a -s "-screen 0 1024x768x24" bash -ec '
  shot=$1 output=$2
  shift 2
  "$@" >"$output" 2>&1 &
  pid=$!
  # The start (port, adapter identification at 9600 baud) takes well under a second.
  sleep 3
  if ! kill -0 "$pid" 2>/dev/null; then
    status=0
    wait "$pid" || status=$?
    echo "demo-gui: $(basename "$1") ended (status $status) before its window could be taken:" >&2
    cat "$output" >&2
    exit 1
  fi
  import -window root "png:$shot.part"
  mv "$shot.part" "$shot"
  kill -TERM "$pid"
  wait "$pid"
' _ "$shot" "$workdir/program.out" "$gui" --port "$workdir/port"
if [ -f EventLog.txt ]; then
  echo "== EventLog.txt of the run:"
  tr -d '\r' <EventLog.txt
  echo
fi
