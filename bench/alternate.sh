#!/usr/bin/env bash
# One Google Benchmark program of two builds, run in turn ROUNDS times each (before, after,
# before, after, ...) so that a busy machine slows both alike. Prints, for every benchmark, each
# build's median over the rounds of its time per iteration and of its median_us / median_ms
# counter where it has one, their spread (lowest .. highest), and the median of the ratios
# after / before of the rounds taken in pairs.
#   bench/alternate.sh BEFORE_BIN_DIR AFTER_BIN_DIR PROGRAM [ROUNDS] [-- PROGRAM_OPTIONS...]
# e.g. bench/alternate.sh /tmp/old/build/bin build/bin bench_cage 5
set -euo pipefail
before=$1 after=$2 program=$3
rounds=${4:-3}
shift $(( $# < 4 ? $# : 4 ))
[ "${1:-}" = "--" ] && shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for (( i = 1; i <= rounds; i++ )); do
  for side in before after; do
    dir=$before
    [ $side = after ] && dir=$after
    "$dir/$program" --benchmark_format=json "$@" > "$work/$side.$i.json" 2> /dev/null
  done
done
python3 - "$work" "$rounds" <<'EOF'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
def load(side, i):
    with open(f"{work}/{side}.{i}.json") as f:
        return {b["name"]: b for b in json.load(f)["benchmarks"]}
runs = {side: [load(side, i) for i in range(1, rounds + 1)] for side in ("before", "after")}
def spread(values):
    return f"{statistics.median(values):10.3f} [{min(values):.3f} .. {max(values):.3f}]"
print(f"{'benchmark':44} {'measure':10} {'before: median [spread]':>32} {'after: median [spread]':>32} ratio")
for name in runs["before"][0]:
    first = runs["before"][0][name]
    measures = [("time", lambda b: b["real_time"])]
    for counter in ("median_us", "median_ms"):
        if counter in first:
            measures.append((counter, lambda b, c=counter: b[c]))
    for label, get in measures:
        b = [get(r[name]) for r in runs["before"]]
        a = [get(r[name]) for r in runs["after"]]
        ratio = statistics.median(x / y for x, y in zip(a, b))
        print(f"{name:44} {label:10} {spread(b):>32} {spread(a):>32} {ratio:.3f}")
EOF
