#!/usr/bin/env bash
# A dialog program started on a port that does not exist shows its error box and waits; SIGTERM
# must close the box and end the program the usual way (exit 0), not leave it for a kill -9.
set -euo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$scratch/config XDG_STATE_HOME=$scratch/state
cd "$scratch"
"$program" --port "$scratch/no-such-port" >"$scratch/out" 2>&1 &
pid=$!
# Give it time to reach its box; a signal that comes earlier must end it just as well.
sleep 2
kill -TERM "$pid"
for _ in $(seq 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" && exit 0
    echo "$program ended with status $? after SIGTERM" >&2
    cat "$scratch/out" >&2
    exit 1
  fi
  sleep 0.1
done
kill -KILL "$pid"
echo "$program did not end within 30 s of SIGTERM" >&2
exit 1
