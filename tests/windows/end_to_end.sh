#!/usr/bin/env bash
# vantor.exe under Wine against the simulator built for this machine: on its pseudo-terminal
# (Z:\dev\pts\N), on its RFC 2217 server and wired directly (DTR/RTS over RFC 2217), program and
# verify succeed and the target's memory holds the image byte for byte; a bad image is refused
# with exit 7 before a byte reaches the port; two boards stop between frames, switched off and
# recorded, when vantor.exe alone is interrupted or killed. WINEPREFIX and WINEDEBUG come from
# the caller.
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

stop_sim() {  # stop_sim: ends the simulator started last and waits for its dump
  kill "${pids[-1]}"
  wait "${pids[-1]}" || true
  unset 'pids[-1]'
}

holds_image() {  # holds_image WHAT DUMP: the 64 KiB dump has every byte of the TI-TXT image
  python3 - "$image" "$2" <<'PYTHON' || { echo "FAIL: $1: the target does not hold the image" >&2; exit 1; }
import sys
text, dump = open(sys.argv[1]).read().split(), open(sys.argv[2], "rb").read()
address, wrong = 0, []
for word in text:
    if word.startswith("@"):
        address = int(word[1:], 16)
    elif word != "q":
        if dump[address] != int(word, 16):
            wrong.append(address)
        address += 1
if wrong:
    sys.exit(f"{len(wrong)} bytes differ, the first at {wrong[0]:04X}")
PYTHON
  echo "ok: $1: the target holds the image"
}

start_sim "$work/pty.out" --dump "$work/pty.bin"
pty=$(head -1 "$work/pty.out")
port="Z:${pty//\//\\}"
expect 0 "program on $port" "$wine" "$program" -q --port "$port" program "$windows_image"
# The second open of the pty is the one Wine refuses even parity on.
expect 0 "verify on $port" "$wine" "$program" -q --port "$port" verify "$windows_image"
expect 3 "missing port refused" "$wine" "$program" -q --port 'Z:\dev\pts\no-such-pty' identify

# A simulator that traces every byte it receives: a refused image must leave the trace empty.
start_sim "$work/untouched.out" -v
untouched=$(head -1 "$work/untouched.out")
expect 7 "bad image refused" "$wine" "$program" -q --port "Z:${untouched//\//\\}" program "$windows_bad"
# A path with forward slashes (as a Unix-style shell on Windows writes it) is a file, not an option.
expect 7 "bad image named with forward slashes" "$wine" "$program" -q --port "Z:${untouched//\//\\}" program "$work/bad.txt"
stop_sim
if [[ -s $work/untouched.out.err ]]; then
  echo "FAIL: bad image refused: bytes reached the port" >&2
  head -5 "$work/untouched.out.err" >&2
  exit 1
fi
echo "ok: bad image refused: no byte reached the port"

start_sim "$work/net.out" --rfc2217 0
network=$(head -1 "$work/net.out")
expect 0 "program on $network" "$wine" "$program" -q --port "$network" program "$windows_image"
expect 0 "verify on $network" "$wine" "$program" -q --port "$network" verify "$windows_image"
# Two boards at once: one process per port.
expect 0 "program on both at once" "$wine" "$program" -q --port "$port" --port "$network" program "$windows_image"
# --port with two values: each board's process gets its own port alone.
expect 0 "verify on both at once" "$wine" "$program" -q --port "$port" "$network" verify "$windows_image"
# The boards' processes read their files themselves: standard input cannot feed them all.
expect 2 "standard input with two ports refused" "$wine" "$program" -q --port "$port" --port "$network" \
  --format txt program - <"$image"
stop_sim
stop_sim
holds_image "program on $port" "$work/pty.bin"

# Direct DTR/RTS wiring (TI's reference interface) reaches the pins only through RFC 2217 under
# Wine: the entry sequence, the loader's rate change and the final reset all cross the network.
start_sim "$work/direct.out" --rfc2217 0 --direct --device F169 --dump "$work/direct.bin"
direct=$(head -1 "$work/direct.out")
expect 0 "program wired directly on $direct" "$wine" "$program" -q --wiring direct --port "$direct" program "$windows_image"
expect 0 "verify wired directly on $direct" "$wine" "$program" -q --wiring direct --port "$direct" verify "$windows_image"
stop_sim
holds_image "program wired directly" "$work/direct.bin"

# Two boards at wire speed, well into writing 8 KB: Ctrl-C to vantor.exe alone (Wine hands a
# SIGINT to the process to its console control handler) reaches both boards' processes, and a
# vantor.exe killed outright leaves none running on: each board stops between two frames, its
# target is switched off and its log line says "interrupted".
python3 - "$work/big.txt" <<'PYTHON'
import sys
lines = ["@1100"] + [" ".join(f"{(line + i) % 16:X}5" for i in range(16)) for line in range(512)] + ["q"]
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PYTHON
windows_big=$(winepath -w "$work/big.txt")
boards_log=$(winepath -w "$work/boards.log")

board_processes() {  # board_processes: the running processes of vantor.exe's boards (their log is ours)
  ps -eo stat=,args= | BOARDS_LOG=$boards_log awk 'index($0, ENVIRON["BOARDS_LOG"]) && $1 !~ /^Z/'
}

interrupt_two_boards() {  # interrupt_two_boards SIGNAL WHAT EXIT: vantor.exe gets SIGNAL mid-write
  local signal=$1 what=$2 want=$3
  rm -f "$work/boards.log"
  start_sim "$work/a.out" --real-time -v
  start_sim "$work/b.out" --real-time -v
  local a b
  a=$(head -1 "$work/a.out")
  b=$(head -1 "$work/b.out")
  "$wine" "$program" --json --log "$boards_log" --port "Z:${a//\//\\}" --port "Z:${b//\//\\}" program "$windows_big" \
    >"$work/out.txt" 2>"$work/err.txt" &
  local vantor=$!
  for _ in $(seq 300); do
    (($(grep -c "write address" "$work/a.out.err") >= 3 && $(grep -c "write address" "$work/b.out.err") >= 3)) && break
    sleep 0.2
  done
  kill "-$signal" "$vantor"
  local got=0
  wait "$vantor" 2>/dev/null || got=$?
  if [[ $got -ne $want ]]; then
    echo "FAIL: $what: exit $got, expected $want" >&2
    cat "$work/out.txt" "$work/err.txt" >&2
    exit 1
  fi
  for _ in $(seq 300); do
    [[ -z $(board_processes) ]] && break
    sleep 0.2
  done
  if [[ -n $(board_processes) ]]; then
    echo "FAIL: $what: the boards' processes run on" >&2
    board_processes >&2
    exit 1
  fi
  if [[ $(grep -c " result=interrupted " "$work/boards.log") -ne 2 ]]; then
    echo "FAIL: $what: the log does not hold two interrupted boards" >&2
    cat "$work/boards.log" >&2
    exit 1
  fi
  for trace in "$work/a.out.err" "$work/b.out.err"; do
    if ! grep "host>" "$trace" | tail -1 | grep -q "ADBSI  target supply off"; then
      echo "FAIL: $what: a target was not switched off last" >&2
      tail -3 "$trace" >&2
      exit 1
    fi
  done
  stop_sim
  stop_sim
  echo "ok: $what (exit $got, both boards stopped, switched off and recorded)"
}

interrupt_two_boards INT "Ctrl-C to vantor.exe alone with two boards" 130
if [[ $(grep -o '"result":"interrupted"' "$work/out.txt" | wc -l) -ne 2 ]]; then
  echo "FAIL: Ctrl-C with two boards: the JSON does not hold two interrupted boards" >&2
  cat "$work/out.txt" >&2
  exit 1
fi
interrupt_two_boards KILL "vantor.exe killed with two boards" 137
