#!/usr/bin/env bash
# Peak memory and time of `inertial` on binary STL tori of 1, 2 and 5 million triangles, as
#   /usr/bin/time -v build/bin/inertial --no-preview FILE -64 1
# measures them. With BEFORE (another build of the program, an earlier commit say) both run in
# turn, ROUNDS times each (before, after, before, ...), so that a busy machine slows both alike.
# Prints for each mesh and program the median peak resident memory, in bytes a triangle as it is
# and above what the program takes for a 12-triangle cube (its libraries), the median time and its
# spread, and the median of the time ratios after / before of the rounds taken in pairs.
#   bench/inertial/memory.sh [BEFORE [ROUNDS [SIZES]]]
# e.g. bench/inertial/memory.sh /tmp/old/inertial 5 "1000 500,2000 500,2500 1000"
# SIZES: AROUND ACROSS pairs of inertial_torus_stl (2 x AROUND x ACROSS triangles).
set -euo pipefail
cd "$(dirname "$0")/../.."
after=$PWD/build/bin/inertial
before=${1:-}
rounds=${2:-3}
sizes=${3:-1000 500,2000 500,2500 1000}
[ -n "$before" ] && before=$(realpath "$before")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# peak KB and seconds of one run, on one line
measure() {
  local program=$1 file=$2
  (cd "$(dirname "$file")" && /usr/bin/time -f "%M %e" "$program" --no-preview "$(basename "$file")" -64 1 \
     > /dev/null 2> "$work/err") || true
  tail -1 "$work/err"
}

printf 'solid c\n' > "$work/cube.stl"
for f in "0 0 0,1 0 0,1 1 0" "0 0 0,1 1 0,0 1 0" "0 0 1,1 1 1,1 0 1" "0 0 1,0 1 1,1 1 1" \
         "0 0 0,1 0 1,1 0 0" "0 0 0,0 0 1,1 0 1" "0 1 0,1 1 0,1 1 1" "0 1 0,1 1 1,0 1 1" \
         "0 0 0,0 1 0,0 1 1" "0 0 0,0 1 1,0 0 1" "1 0 0,1 0 1,1 1 1" "1 0 0,1 1 1,1 1 0"; do
  printf ' facet normal 0 0 0\n  outer loop\n' >> "$work/cube.stl"
  IFS=, read -r a b c <<< "$f"
  printf '   vertex %s\n' "$a" "$c" "$b" >> "$work/cube.stl"
  printf '  endloop\n endfacet\n' >> "$work/cube.stl"
done
printf 'endsolid c\n' >> "$work/cube.stl"

programs=(after)
[ -n "$before" ] && programs=(before after)
{
  for side in "${programs[@]}"; do
    program=$after
    [ "$side" = before ] && program=$before
    echo "start $side 0 $(measure "$program" "$work/cube.stl")"
  done
  IFS=, read -ra pairs <<< "$sizes"
  for pair in "${pairs[@]}"; do
    read -r around across <<< "$pair"
    triangles=$((2 * around * across))
    build/bin/inertial_torus_stl "$work/torus.stl" "$around" "$across" > /dev/null
    for (( i = 1; i <= rounds; i++ )); do
      for side in "${programs[@]}"; do
        program=$after
        [ "$side" = before ] && program=$before
        echo "run $side $triangles $(measure "$program" "$work/torus.stl")"
      done
    done
    rm -f "$work/torus.stl" "$work/torus_NEW.wrl"
  done
} > "$work/runs"

python3 - "$work/runs" <<'EOF'
import statistics, sys
start, runs = {}, {}
for line in open(sys.argv[1]):
    kind, side, triangles, kb, seconds = line.split()
    if kind == "start":
        start[side] = int(kb) * 1024
    else:
        runs.setdefault(int(triangles), {}).setdefault(side, []).append((int(kb) * 1024, float(seconds)))
for side, bytes_ in start.items():
    print(f"{side}: {bytes_ / 2**20:.1f} MB for a 12-triangle cube")
print(f"{'triangles':>10} {'program':7} {'peak MB':>8} {'B/triangle':>10} {'above start':>11} "
      f"{'time s: median [spread]':>24} {'after/before':>12}")
for triangles, sides in sorted(runs.items()):
    for side, values in sides.items():
        peak = statistics.median(v[0] for v in values)
        times = [v[1] for v in values]
        ratio = ""
        if side == "after" and "before" in sides:
            ratio = f"{statistics.median(a[1] / b[1] for a, b in zip(values, sides['before'])):.3f}"
        print(f"{triangles:>10} {side:7} {peak / 2**20:8.1f} {peak / triangles:10.1f} "
              f"{(peak - start[side]) / triangles:11.1f} "
              f"{statistics.median(times):10.2f} [{min(times):.2f} .. {max(times):.2f}] {ratio:>12}")
EOF
