#!/usr/bin/env bash
# Soak run of the game: gauntlet headless on the virtual clock (60 frames a second) under a
# scripted storm of input: a missile every second, every steering key in turn, mode, mouse and
# view switches, camera keys, the brake and the damping keys. Prints the end-of-run line
# (objects, explosion sprites, non-finite values, peak memory) and fails when the run did not
# last, or left a non-finite value behind.
#   scripts/soak.sh [FRAMES] [BIN_DIR]      (defaults: 100000, build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-100000}
bin=${2:-build/bin}
# SOAK_EVENTS=FILE keeps the generated script for a closer look.
if [ -n "${SOAK_EVENTS:-}" ]; then
  events=$SOAK_EVENTS
  : > "$events"
else
  events=$(mktemp)
  trap 'rm -f "$events"' EXIT
fi

steering=(LEFT_ARROW RIGHT_ARROW UP_ARROW DOWN_ARROW W S A D Q E)
seconds=$(( frames / 60 + 1 ))
for (( s = 0; s < seconds; s++ )); do
  t=$(( s * 60 ))
  key=${steering[$(( s % 10 ))]}
  {
    # Every missile leaves a craft the brake has just stopped, so that no bounce off a wall can
    # throw the fighter onto its own missile and end the run early.
    echo "$(( t + 1 )) press F"; echo "$(( t + 2 )) release F"
    echo "$(( t + 58 )) press SPACE"; echo "$(( t + 60 )) release SPACE"
    echo "$(( t + 5 )) press $key"; echo "$(( t + 25 )) release $key"
    # Mode 1 (no autopilot) for ten frames now and then, back to mode 2.
    (( s % 7 == 0 )) && { echo "$(( t + 26 )) press NUMBER_1"; echo "$(( t + 27 )) release NUMBER_1"; \
                          echo "$(( t + 36 )) press NUMBER_2"; echo "$(( t + 37 )) release NUMBER_2"; }
    (( s % 13 == 0 )) && { echo "$(( t + 40 )) press M"; echo "$(( t + 41 )) release M"; }
    echo "$(( t + 42 )) cursor $(( 280 + s * 37 % 80 )) $(( 210 + s * 53 % 60 ))"
    # The camera body is steered for ten frames and never fires: the fighter stays alive.
    (( s % 17 == 0 )) && { echo "$(( t + 45 )) press V"; echo "$(( t + 46 )) release V"; \
                           echo "$(( t + 55 )) press V"; echo "$(( t + 56 )) release V"; }
    (( s % 5 == 0 )) && { echo "$(( t + 50 )) press C"; echo "$(( t + 51 )) release C"; }
    (( s % 3 == 0 )) && { echo "$(( t + 52 )) press X"; echo "$(( t + 53 )) release X"; }
    (( s % 19 == 0 )) && { echo "$(( t + 10 )) press TAB"; echo "$(( t + 20 )) release TAB"; }
    (( s % 29 == 0 )) && { echo "$(( t + 34 )) press T"; echo "$(( t + 35 )) release T"; }
    (( s % 31 == 0 )) && { echo "$(( t + 36 )) press R"; echo "$(( t + 37 )) release R"; }
  } >> "$events"
done

out=$("$bin/gauntlet" --headless --dt 0.0166667 --seed 1 --frames "$frames" --events "$events" \
           --stats 2>&1 >/dev/null)
report=$(grep "^voidrun: after" <<<"$out" || true)
if [ -z "$report" ]; then
  echo "soak: the game ended before $frames frames:" >&2
  tail -5 <<<"$out" >&2
  exit 1
fi
echo "$report"
case "$report" in
  *" 0 objects with non-finite values"*) ;;
  *) echo "soak: non-finite values left behind" >&2; exit 1 ;;
esac
