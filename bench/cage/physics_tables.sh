#!/usr/bin/env bash
# The long-run physics figures of the box programs, one cage_physics line per run:
#   energy   gravity on, damping 0, every scene and step, 10 simulated minutes
#   rest     gravity on, damping 0.5 and 1 (the Ring added too), 61 s: the move from 60 s to 61 s
#   escape   gravity off, an added light Ring and a generated 20 000-triangle torus, seeds 1-3,
#            36 000 frames at each step
#   scan     gravity switched on at 30 different frames, every scene and step, with and without a
#            light Ring added, 10 simulated minutes: one line per scene, step and Ring with the
#            runs, the bodies outside the box at the end and the runs in which one ever was
#            (SCAN_OPTIONS adds cage_physics options to every run, e.g. "--restitution 0.5 --friction 0.5")
#   sleep    gravity switched on at 10 different frames, damping 0.5 and 1, every scene and step, with
#            and without a Ring, 90 s: one line per scene, step, damping and Ring with the bodies
#            asleep at the end and those asleep though held by nothing (above the floor and 0.1
#            from every other body's box)
#   bench/cage/physics_tables.sh [energy|rest|escape|scan|sleep|all] [BIN_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
what=${1:-all}
bin=${2:-$top/build/bin}
steps="0.0166667 0.05 0.1"
scenes="shapes blocks craft"
run() { "$bin/cage_physics" "$@" 2>/dev/null; }

energy() {
  for s in $scenes; do for dt in $steps; do run --scene "$s" --dt "$dt" --seconds 600 --gravity; done; done
}

rest() {
  for s in $scenes; do for dt in $steps; do for d in 0.5 1; do
    run --scene "$s" --dt "$dt" --seconds 61 --gravity --damping "$d"
    run --scene "$s" --dt "$dt" --seconds 61 --gravity --damping "$d" --add "$top/data/meshes/Ring.wrl" | sed 's/^/Ring /'
  done; done; done
}

escape() {
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  "$bin/inertial_torus_stl" "$work/torus20k.stl" 200 50 > /dev/null
  "$bin/inertial" --no-preview "$work/torus20k.stl" -64 3 > /dev/null 2>&1 || true
  for add in "$top/data/meshes/Ring.wrl" "$work/torus20k_NEW.wrl"; do
    for s in $scenes; do for dt in $steps; do for seed in 1 2 3; do
      run --scene "$s" --dt "$dt" --seconds "$(python3 -c "print(36000 * $dt)")" --seed "$seed" \
          --add "$add" | sed "s|^|$(basename "$add") |"
    done; done; done
  done
}

scan() {
  for s in $scenes; do for dt in $steps; do for ring in "" "--add $top/data/meshes/Ring.wrl"; do
    local runs=0 out=0 ever=0 line
    for k in $(seq 1 30); do
      line=$(run --scene "$s" --dt "$dt" --seconds 600 --gravity-at $((k * 61)) $ring ${SCAN_OPTIONS:-})
      runs=$((runs + 1))
      out=$((out + $(sed -n 's/.*outside \([0-9]*\) of.*/\1/p' <<< "$line")))
      grep -q "first at -1.0 s" <<< "$line" || ever=$((ever + 1))
    done
    echo "$s dt $dt${ring:+ with a Ring}: $runs runs, $out bodies outside at the end, $ever runs with a body outside at some frame"
  done; done; done
}

sleep() {
  for s in $scenes; do for dt in $steps; do for d in 0.5 1; do
    for ring in "" "--add $top/data/meshes/Ring.wrl"; do
      local runs=0 asleep=0 floating=0 line
      for k in $(seq 1 10); do
        line=$(run --scene "$s" --dt "$dt" --seconds 90 --gravity-at $((k * 61)) --damping "$d" $ring)
        runs=$((runs + 1))
        asleep=$((asleep + $(sed -n 's/.*; asleep \([0-9]*\),.*/\1/p' <<< "$line")))
        floating=$((floating + $(sed -n 's/.*held by nothing \([0-9]*\) .*/\1/p' <<< "$line")))
      done
      echo "$s dt $dt damping $d${ring:+ with a Ring}: $runs runs, $asleep bodies asleep at 90 s, $floating of them held by nothing"
    done
  done; done; done
}

case $what in
  energy|rest|escape|scan|sleep) $what ;;
  all) energy; rest; escape; scan; sleep ;;
  *) echo "usage: $0 [energy|rest|escape|scan|sleep|all] [BIN_DIR]" >&2; exit 2 ;;
esac
