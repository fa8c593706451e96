#!/usr/bin/env bash
# What drawing bodies of one mesh together buys: cage-blocks in a window under Xvfb with N cubes
# of one file (drawn together) against N/32 cubes of each of 32 copies of the file (each body
# drawn through its own graph, as below the shared drawing's minimum), same bodies otherwise.
# The time scale is 1/16, so that the step costs little, and the frame rate is not capped: the
# figures are how fast frames are drawn. Rounds alternate; prints each run's frame rate.
#   bench/cage/shared_drawing.sh [ROUNDS] [FRAMES] [BIN_DIR] [COUNTS...]
# e.g. bench/cage/shared_drawing.sh 3 400 build/bin 992 4064
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-3}
frames=${2:-400}
bin=$(cd "${3:-$top/build/bin}" && pwd)
shift $(( $# < 3 ? $# : 3 ))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(992)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Cubes of edge 1, as fill_box.sh fills the box with.
for i in $(seq 1 32); do cp "$top/tests/data/cube1.wrl" "$work/c$i.wrl"; done
# Gravity on, damping 0.3, then the time scale halved four times.
printf '%s\n' '1 press G' '2 press DOWN_ARROW' '3 release DOWN_ARROW' '4 release G' \
  '5 press T' '6 release T' '7 press T' '8 release T' '9 press T' '10 release T' \
  '13 press BRACKETLEFT' '14 release BRACKETLEFT' '15 press BRACKETLEFT' '16 release BRACKETLEFT' \
  '17 press BRACKETLEFT' '18 release BRACKETLEFT' '19 press BRACKETLEFT' '20 release BRACKETLEFT' \
  > "$work/events"
for n in "${counts[@]}"; do
  per=$(( n / 32 ))
  together=(--add "$work/c1.wrl:$(( per * 32 ))")
  alone=()
  for i in $(seq 1 32); do alone+=(--add "$work/c$i.wrl:$per"); done
  for (( r = 1; r <= rounds; r++ )); do
    for way in together alone; do
      if [ $way = together ]; then added=("${together[@]}"); else added=("${alone[@]}"); fi
      rate=$(cd "$work" && "$top/scripts/xvfb.sh" "$bin/cage-blocks" --quiet --fps 0 --frames "$frames" \
               "${added[@]}" --events "$work/events" --stats 2>&1 | grep -o '[0-9.]* frames per second')
      echo "$(( per * 32 )) bodies, $way: $rate"
    done
  done
done
