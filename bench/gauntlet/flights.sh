#!/usr/bin/env bash
# The fighter flown headless with steering keys held from the first frame, at each step, two
# seeds and three lengths: where it is at the end (in the tunnel's bore, in a wall, or outside).
#   bench/gauntlet/flights.sh [BIN_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$top/build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for keys in "W E" "W D" "W" "W Q A"; do
  events=$work/events-${keys// /}.txt
  : > "$events"
  for k in $keys; do echo "1 press $k" >> "$events"; done
  for dt in 0.0166667 0.05 0.1; do for seed in 1 2; do for frames in 1500 3000 5000; do
    where=$("$bin/gauntlet" --headless --frames "$frames" --dt "$dt" --seed "$seed" --events "$events" \
              --poses 2>&1 > /dev/null | python3 "$top/bench/gauntlet/intunnel.py" "$top/data/tunel.txt")
    echo "keys=$keys dt=$dt seed=$seed frames=$frames: $where"
  done; done; done
done
