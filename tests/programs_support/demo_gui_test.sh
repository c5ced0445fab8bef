#!/usr/bin/env bash
# scripts/demo-gui.sh as the README starts it, without a display: with the build folder given as
# an absolute path the program runs on the simulator and its screenshot is taken; a build folder
# without the program is refused before anything starts, and leaves no screenshot behind.
#
#   demo_gui_test.sh SOURCE_DIR BUILD_DIR PROGRAM
set -euo pipefail
source_dir=$1 build_dir=$2 program=$3
for tool in xvfb-run import; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "demo_gui_test: $*" >&2; exit 1; }

unset DISPLAY WAYLAND_DISPLAY
export VANTOR_SCREENSHOT_DIR=$scratch/shots
cd "$scratch"
VANTOR_BUILD_DIR=$(cd "$build_dir" && pwd) bash "$source_dir/scripts/demo-gui.sh" "$program" >out 2>&1 ||
  fail "the demo failed: $(cat out)"
# The event log the script shows holds the adapter's line: the program did open the simulated port.
grep -q "Opened port .* at 9600 baud" out && grep -q "Adapter v02.03, serial" out || fail "the program did not reach the adapter: $(cat out)"
[ "$(head -c 8 "shots/$program.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "no PNG screenshot: $(ls -l shots)"

mkdir empty
rm -rf shots
if VANTOR_BUILD_DIR=empty bash "$source_dir/scripts/demo-gui.sh" "$program" >out 2>&1; then
  fail "a build folder without the program was taken: $(cat out)"
fi
grep -q "demo-gui: .*/empty/sim/vantor-sim is missing" out || fail "unexpected refusal: $(cat out)"
[ ! -e "shots/$program.png" ] || fail "a screenshot was written"
echo "ok"
