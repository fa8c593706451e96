#!/usr/bin/env bash
# Replay speed: a recording of FRAMES frames of the game under the soak script's storm of input
# (every key, mouse steering, a missile a second) replayed headless, against the scripted run it
# was recorded from. Both runs, one after the other, REPEATS times; prints each pair's times, the
# ratio replay / scripted, their median and spread, and checks that the replay said the same
# lines and ended in the same poses.
#   bench/replay_speed.sh [FRAMES] [REPEATS] [BIN_DIR]     (defaults: 100000, 3, build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-100000}
repeats=${2:-3}
bin=${3:-build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The soak script's input, kept (its own run of the game is a warm-up).
SOAK_EVENTS="$work/storm.events" scripts/soak.sh "$frames" "$bin" > /dev/null
scripted=("$bin/gauntlet" --headless --dt 0.0166667 --seed 1 --frames "$frames" --events "$work/storm.events" --poses)
"${scripted[@]}" --record "$work/run.events" > "$work/recorded.out" 2> "$work/recorded.err"
echo "recording: $(grep -c ' dt ' "$work/run.events") frames, $(wc -c < "$work/run.events") bytes"

seconds() { local start end; start=$(date +%s.%N); "$@" > "$work/last.out" 2> "$work/last.err"; end=$(date +%s.%N); awk "BEGIN { printf \"%.2f\", $end - $start }"; }
ratios=()
for (( i = 1; i <= repeats; i++ )); do
  a=$(seconds "${scripted[@]}")
  b=$(seconds "$bin/gauntlet" --headless --poses --events "$work/run.events")
  cmp -s "$work/last.out" "$work/recorded.out" || { echo "replay: other console lines" >&2; exit 1; }
  diff <(grep '^voidrun: body' "$work/last.err") <(grep '^voidrun: body' "$work/recorded.err") > /dev/null ||
    { echo "replay: other poses" >&2; exit 1; }
  r=$(awk "BEGIN { printf \"%.3f\", $b / $a }")
  ratios+=("$r")
  echo "pair $i: scripted ${a} s, replay ${b} s, replay/scripted $r"
done
sorted=($(printf '%s\n' "${ratios[@]}" | sort -n))
echo "replay/scripted: median ${sorted[$(( repeats / 2 ))]}, spread ${sorted[0]} to ${sorted[$(( repeats - 1 ))]};" \
     "same console lines and poses in every replay"
