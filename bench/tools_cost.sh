#!/usr/bin/env bash
# What the tools cost a frame: cage-blocks with N added cubes, headless, FRAMES frames of 1/60 s,
# timed on the wall clock, in alternating rounds: a build before the tools (BEFORE_BIN, tools
# absent), this build with them off, and this build with the plots (F4) and the energy log on.
# Prints each round's milliseconds a frame and the medians and spreads of the ratios to BEFORE.
#   bench/tools_cost.sh BEFORE_BIN [AFTER_BIN] [N] [FRAMES] [ROUNDS]
#   (defaults: build/bin, 300, 600, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
before=$1
after=${2:-build/bin}
n=${3:-300}
frames=${4:-600}
rounds=${5:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '2 press F4\n3 release F4\n' > "$work/on.events"
: > "$work/off.events"
# The build before the tools knows no FILE:N: the file given N times, for both builds alike.
adds=$(for (( k = 0; k < n; k++ )); do printf -- ' --add tests/data/cube.wrl'; done)
common="--headless --dt 0.0166666 --seed 1 --quiet $adds"

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  awk "BEGIN { print $end - $start }"
}
# Milliseconds a frame of one run: a run of FRAMES frames less a run of one, the start-up left out.
frame_ms() {
  local long short
  long=$(seconds "$@" --frames "$frames")
  short=$(seconds "$@" --frames 1)
  awk "BEGIN { printf \"%.4f\", ($long - $short) * 1000 / ($frames - 1) }"
}
declare -a off_ratio on_ratio
for (( i = 1; i <= rounds; i++ )); do
  b=$(frame_ms "$before/cage-blocks" $common)
  off=$(frame_ms "$after/cage-blocks" $common --events "$work/off.events")
  on=$(frame_ms "$after/cage-blocks" $common --events "$work/on.events" --energy-log "$work/log.csv")
  off_ratio+=("$(awk "BEGIN { printf \"%.3f\", $off / $b }")")
  on_ratio+=("$(awk "BEGIN { printf \"%.3f\", $on / $b }")")
  echo "round $i: before $b ms, tools off $off ms, plots and log on $on ms a frame"
done
summary() {
  local sorted
  sorted=($(printf '%s\n' "$@" | sort -n))
  echo "median ${sorted[$(( ${#sorted[@]} / 2 ))]}, spread ${sorted[0]} to ${sorted[$(( ${#sorted[@]} - 1 ))]}"
}
echo "tools off / before: $(summary "${off_ratio[@]}")"
echo "plots and log on / before: $(summary "${on_ratio[@]}")"
