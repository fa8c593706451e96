#!/usr/bin/env bash
# Frame time with the collision view (F3) on and off: PROGRAM in a real window on the real clock,
# unpaced (--fps 0), FRAMES frames, its frame rate from --stats; off and on one after the other,
# REPEATS times. Prints each pair's frame times, the ratio on / off, their median and spread.
# Needs an X display: run it under xvfb-run.
#   bench/collisionview_cost.sh [PROGRAM] [FRAMES] [REPEATS] [BIN_DIR]
#   (defaults: gauntlet, 1500, 5, build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-gauntlet}
frames=${2:-1500}
repeats=${3:-5}
bin=${4:-build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: > "$work/off.events"
printf '2 press F3\n3 release F3\n' > "$work/on.events"
# The game fires a missile now and then, so that contacts are drawn too.
if [ "$program" = gauntlet ]; then
  for (( f = 5; f < frames; f += 120 )); do
    printf '%d press F\n%d release F\n' $f $(( f + 1 )) | tee -a "$work/off.events" >> "$work/on.events"
  done
fi

# Milliseconds per frame of one run.
frame_ms() {
  local fps
  fps=$("$bin/$program" --fps 0 --seed 1 --frames "$frames" --quiet --stats --events "$work/$1.events" 2>&1 \
        | sed -n 's/.*, \([0-9.]*\) frames per second$/\1/p')
  awk "BEGIN { printf \"%.3f\", 1000 / $fps }"
}
ratios=()
for (( i = 1; i <= repeats; i++ )); do
  off=$(frame_ms off)
  on=$(frame_ms on)
  r=$(awk "BEGIN { printf \"%.3f\", $on / $off }")
  ratios+=("$r")
  echo "pair $i: F3 off $off ms, on $on ms a frame, on/off $r"
done
sorted=($(printf '%s\n' "${ratios[@]}" | sort -n))
echo "$program, F3 on/off frame time: median ${sorted[$(( repeats / 2 ))]}, spread ${sorted[0]} to ${sorted[$(( repeats - 1 ))]}"
