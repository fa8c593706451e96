#!/usr/bin/env bash
# A box filled by the user: cage-blocks with N more cubes of edge 1 (--add FILE:N, at the same
# places in every run: --seed 1) under gravity, damped, for FRAMES frames, headless and in a
# window under Xvfb (paced at 60 frames a second).
# Rounds alternate between the counts and the ways of running, so that a busy machine slows all
# alike. Prints for each count and way the median and spread (lowest .. highest) of the frame rate
# (headless: frames over the wall time of the run; window: what --stats measured), the peak
# memory, and the bodies still awake at the end; then the memory per body between the counts.
#   bench/cage/fill_box.sh [ROUNDS] [FRAMES] [BIN_DIR] [COUNTS...]
# e.g. bench/cage/fill_box.sh 3 600 build/bin 1000 4096
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-3}
frames=${2:-600}
bin=$(cd "${3:-$top/build/bin}" && pwd)
shift $(( $# < 3 ? $# : 3 ))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 4096)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A cube of edge 1 with its mass properties (tests/data/cube.wrl at half the size): the box's own
# blocks' mesh is too large for thousands to fit.
cp "$top/tests/data/cube1.wrl" "$work/cube1.wrl"
# Gravity on, damping up three times (0.3), the overlay shown.
printf '%s\n' '1 press G' '2 press DOWN_ARROW' '3 release DOWN_ARROW' '4 release G' \
  '5 press T' '6 release T' '7 press T' '8 release T' '9 press T' '10 release T' \
  '11 press F2' '12 release F2' > "$work/events"

: > "$work/results"
for (( r = 1; r <= rounds; r++ )); do
  for n in "${counts[@]}"; do
    for way in headless window; do
      log=$work/log
      cmd=("$bin/cage-blocks" --quiet --seed 1 --frames "$frames" --add "$work/cube1.wrl:$n"
           --events "$work/events" --stats --energy-log "$work/energy.csv")
      start=$(date +%s.%N)
      if [ $way = headless ]; then
        (cd "$work" && "${cmd[@]}" --headless) > "$log" 2>&1
      else
        (cd "$work" && "$top/scripts/xvfb.sh" "${cmd[@]}") > "$log" 2>&1
      fi
      end=$(date +%s.%N)
      stats=$(grep 'frames per second' "$log" | tail -1)
      awake=$(tail -1 "$work/energy.csv" | awk -F, '{print $NF}')
      python3 - "$n" "$way" "$frames" "$start" "$end" "$awake" "$stats" >> "$work/results" <<'PY'
import re, sys
n, way, frames, start, end, awake, stats = sys.argv[1:8]
memory = re.search(r"peak memory (\d+) kB", stats).group(1)
rate = float(frames) / (float(end) - float(start)) if way == "headless" else \
    float(re.search(r"([\d.]+) frames per second", stats).group(1))
print(n, way, rate, memory, awake)
PY
    done
  done
done

python3 - "$work/results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
def spread(values):
    return f"{statistics.median(values):9.1f} [{min(values):.1f} .. {max(values):.1f}]"
print(f"{'bodies':>7} {'run':9} {'frames a second':>28} {'peak memory kB':>32} awake at the end")
memory = {}
for n in dict.fromkeys(r[0] for r in rows):
    for way in ("headless", "window"):
        mine = [r for r in rows if r[0] == n and r[1] == way]
        rates = [float(r[2]) for r in mine]
        peaks = [float(r[3]) for r in mine]
        memory.setdefault(way, {})[int(n)] = statistics.median(peaks)
        print(f"{n:>7} {way:9} {spread(rates):>28} {spread(peaks):>32} {' '.join(r[4] for r in mine)}")
for way, by in memory.items():
    ns = sorted(by)
    if len(ns) > 1:
        per = (by[ns[-1]] - by[ns[0]]) / (ns[-1] - ns[0])
        print(f"memory per body ({way}, {ns[0]} to {ns[-1]} bodies): {per:.2f} kB")
PY
