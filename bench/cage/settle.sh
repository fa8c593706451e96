#!/usr/bin/env bash
# How a box filled by the user settles: cage-blocks with N more cubes of edge 1 (--add FILE:N,
# --seed 1) under gravity, damped (0.3), with the given restitution and friction, headless, for
# SECONDS of simulated time at 60 steps a second. Prints the bodies still awake every five
# seconds (the energy log's last column), and how far each cube moved in the last second (two
# runs side by side, one a second shorter, their --poses compared): how many moved more than
# 0.01, 0.025 (about what a cube of edge 1 may move and still count as at rest) and 0.1 units,
# and the ten that moved most. A body that keeps creeping never sleeps, and neither does any
# body that touches it.
#   bench/cage/settle.sh [N] [SECONDS] [RESTITUTION] [FRICTION] [BIN_DIR]
# e.g. bench/cage/settle.sh 1000 40 0.5 0.5 build/bin
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
n=${1:-1000}
seconds=${2:-40}
restitution=${3:-1}
friction=${4:-0}
bin=$(cd "${5:-$top/build/bin}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top/tests/data/cube1.wrl" "$work/cube1.wrl"
# Gravity on, damping up three times (0.3).
printf '%s\n' '1 press G' '2 press DOWN_ARROW' '3 release DOWN_ARROW' '4 release G' \
  '5 press T' '6 release T' '7 press T' '8 release T' '9 press T' '10 release T' > "$work/events"

frames=$(( seconds * 60 ))
run() {  # FRAMES NAME
  (cd "$work" && "$bin/cage-blocks" --quiet --headless --seed 1 --frames "$1" --add "cube1.wrl:$n" \
     --restitution "$restitution" --friction "$friction" --events events --energy-log "$2.csv" --poses \
     > /dev/null 2> "$2.poses")
}
run "$frames" end &
end=$!
run $(( frames - 60 )) before &
before=$!
for job in "$end:end" "$before:before"; do
  wait "${job%%:*}" || { echo "settle.sh: cage-blocks failed:" >&2; tail -3 "$work/${job#*:}.poses" >&2; exit 1; }
done

python3 - "$work" "$seconds" <<'PY'
import math, re, sys
work, seconds = sys.argv[1], int(sys.argv[2])
print("time (s)  awake")
for line in open(f"{work}/end.csv").readlines()[1:]:
    cells = line.strip().split(",")
    frame = int(cells[0])
    if frame % 300 == 0:
        print(f"{frame // 60:8d}  {cells[-1]}")
def poses(name):
    found = {}
    for line in open(f"{work}/{name}.poses"):
        m = re.match(r"voidrun: body (\d+) kind 5 at (\S+) (\S+) (\S+)", line)
        if m:
            found[int(m.group(1))] = tuple(float(v) for v in m.groups()[1:])
    return found
before, end = poses("before"), poses("end")
moved = sorted(((math.dist(before[k], end[k]), k) for k in end if k in before), reverse=True)
print(f"moved in the second before {seconds} s, of {len(moved)} bodies:",
      ", ".join(f"> {d}: {sum(1 for m in moved if m[0] > d)}" for d in (0.01, 0.025, 0.1)))
for distance, k in moved[:10]:
    x, y, z = end[k]
    print(f"  body {k:5d} moved {distance:.3f}, now at {x:.2f} {y:.2f} {z:.2f}")
PY
