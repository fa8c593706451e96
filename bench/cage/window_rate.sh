#!/usr/bin/env bash
# Frames a second of cage-blocks in a window under Xvfb with N more cubes of edge 1 (--add
# FILE:N), the box as it starts (no gravity, elastic), for two builds side by side: what the
# window is worth, step and drawing together. Each round runs every build and count once, in
# turn, so that a busy machine slows all alike; prints for each count and build the median and
# spread (lowest .. highest) of the rate the program measured (--stats), paced at 60 frames a
# second (the default) and unpaced (--fps 0).
#   bench/cage/window_rate.sh [ROUNDS] [FRAMES] BIN_DIR_A BIN_DIR_B [COUNTS...]
# e.g. bench/cage/window_rate.sh 5 300 /tmp/base/build/bin build/bin 1000 2048 4096
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-3}
frames=${2:-300}
bins=("$(cd "${3:?two build directories}" && pwd)" "$(cd "${4:?two build directories}" && pwd)")
shift 4
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 4096)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top/tests/data/cube1.wrl" "$work/cube1.wrl"

: > "$work/results"
for (( r = 1; r <= rounds; r++ )); do
  for n in "${counts[@]}"; do
    for pace in 60 0; do
      for b in 0 1; do
        rate=$(cd "$work" && "$top/scripts/xvfb.sh" "${bins[$b]}/cage-blocks" --quiet --seed 1 --fps "$pace" \
                 --frames "$frames" --add "$work/cube1.wrl:$n" --stats 2>&1 |
               grep -o '[0-9.]* frames per second' | cut -d' ' -f1)
        echo "$n $pace $b $rate" >> "$work/results"
      done
    done
  done
done

python3 - "$work/results" "${bins[@]}" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
bins = sys.argv[2:]
print(f"{'bodies':>7} {'paced':>6}  " + "   ".join(f"{'build ' + str(b):>24}" for b in range(2)) + "   ratio B/A")
for n in dict.fromkeys(r[0] for r in rows):
    for pace in ("60", "0"):
        rates = [[float(r[3]) for r in rows if r[0] == n and r[1] == pace and r[2] == str(b)] for b in range(2)]
        text = [f"{statistics.median(v):7.1f} [{min(v):.1f} .. {max(v):.1f}]" for v in rates]
        ratios = [b / a for a, b in zip(*rates)]
        print(f"{n:>7} {pace:>6}  {text[0]:>24}   {text[1]:>24}   {statistics.median(ratios):.2f} "
              f"[{min(ratios):.2f} .. {max(ratios):.2f}]")
for b, path in enumerate(bins):
    print(f"build {b}: {path}")
PY
