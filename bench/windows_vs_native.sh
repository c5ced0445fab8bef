#!/usr/bin/env bash
# vantor.exe under Wine against vantor built for Linux: the same `program` job (the sample image,
# through the adapter) on the same simulator, each run RUNS times, median wall time of each and
# their ratio. With --real-time the simulator keeps wire timing (9600 baud), so the figure is what
# a user waits; without it, Wine's own cost shows more plainly.
#
#   bash bench/windows_vs_native.sh [--real-time] [RUNS]
#
# Needs scripts/windows.sh to have built build/windows and build/native, and build/ci-release.
set -euo pipefail
cd "$(dirname "$0")/.."

timing=--fast
if [[ ${1:-} == --real-time ]]; then
  timing=--real-time
  shift
fi
runs=${1:-5}
sim=build/native/sim/vantor-sim
native=build/ci-release/tools/vantor/vantor
image=examples/blink-f149.txt

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
sim_pid=
cleanup() {
  [[ -z $sim_pid ]] || kill "$sim_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
cp build/windows/tools/vantor/vantor.exe build/windows/library/VANTOR.dll "$work/"
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1
wineboot -i >/dev/null 2>&1 </dev/null

"$sim" "$timing" >"$work/sim.out" 2>/dev/null &
sim_pid=$!
for _ in $(seq 100); do [[ -s $work/sim.out ]] && break; sleep 0.1; done
pty=$(head -1 "$work/sim.out")

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
seconds() {  # seconds COMMAND...: wall time of one run that must succeed
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$work/err.txt" </dev/null || { cat "$work/err.txt" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# One run of each first, so that neither pays for a cold start (Wine's DLLs, the page cache).
seconds "$native" -q --port "$pty" program "$image" >/dev/null
seconds wine "$work/vantor.exe" -q --port "Z:${pty//\//\\}" program "$(winepath -w "$image")" >/dev/null

native_times=() wine_times=()
for _ in $(seq "$runs"); do
  native_times+=("$(seconds "$native" -q --port "$pty" program "$image")")
  wine_times+=("$(seconds wine "$work/vantor.exe" -q --port "Z:${pty//\//\\}" program "$(winepath -w "$image")")")
done
native_median=$(printf '%s\n' "${native_times[@]}" | median)
wine_median=$(printf '%s\n' "${wine_times[@]}" | median)
printf 'simulator %s, %d runs each, vantor program %s\n' "$timing" "$runs" "$image"
printf 'native vantor:        median %.3f s  (%s)\n' "$native_median" "$(printf '%.3f ' "${native_times[@]}")"
printf 'vantor.exe under Wine: median %.3f s  (%s)\n' "$wine_median" "$(printf '%.3f ' "${wine_times[@]}")"
printf 'ratio Wine/native: %.3f\n' "$(echo "$wine_median / $native_median" | bc -l)"
