#!/usr/bin/env bash
# vantor.exe under Wine against the simulator built for this machine: on its pseudo-terminal
# (Z:\dev\pts\N) and on its RFC 2217 server, program and verify succeed, and a bad image is
# refused with exit 7 before the port is touched. WINEPREFIX and WINEDEBUG come from the caller.
set -euo pipefail
sim=$1
exe=$2
dll=$3
image=$4
wine=${WINE:-wine}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program finds its DLL beside it.
cp "$exe" "$dll" "$work/"
program="$work/$(basename "$exe")"
windows_image=$(winepath -w "$image")
printf 'garbage\n' >"$work/bad.txt"
windows_bad=$(winepath -w "$work/bad.txt")

start_sim() {  # start_sim OUTPUT ARGS...: started here, not in a subshell, so that cleanup ends it
  local out=$1
  shift
  "$sim" "$@" >"$out" 2>"$out.err" &
  pids+=($!)
  for _ in $(seq 100); do
    [[ -s $out ]] && break
    sleep 0.1
  done
}

expect() {  # expect CODE WHAT COMMAND...
  local want=$1 what=$2
  shift 2
  local got=0
  "$@" >"$work/out.txt" 2>&1 || got=$?
  if [[ $got -ne $want ]]; then
    echo "FAIL: $what: exit $got, expected $want" >&2
    cat "$work/out.txt" >&2
    exit 1
  fi
  echo "ok: $what (exit $got)"
}

start_sim "$work/pty.out"
pty=$(head -1 "$work/pty.out")
port="Z:${pty//\//\\}"
expect 0 "program on $port" "$wine" "$program" -q --port "$port" program "$windows_image"
# The second open of the pty is the one Wine refuses even parity on.
expect 0 "verify on $port" "$wine" "$program" -q --port "$port" verify "$windows_image"
expect 7 "bad image refused" "$wine" "$program" -q --port "$port" program "$windows_bad"
expect 3 "missing port refused" "$wine" "$program" -q --port 'Z:\dev\pts\no-such-pty' identify

start_sim "$work/net.out" --rfc2217 0
network=$(head -1 "$work/net.out")
expect 0 "program on $network" "$wine" "$program" -q --port "$network" program "$windows_image"
expect 0 "verify on $network" "$wine" "$program" -q --port "$network" verify "$windows_image"
# Two boards at once: one process per port.
expect 0 "program on both at once" "$wine" "$program" -q --port "$port" --port "$network" program "$windows_image"
