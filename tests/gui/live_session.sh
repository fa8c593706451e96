#!/usr/bin/env bash
# A user's session in a real window on the real clock, with real key events from xdotool: runs
# PROGRAM for 400 frames under --record RECORDING, types into its window, and waits for it.
# Its stdout and stderr are the program's. Run it on an X display (scripts/xvfb.sh).
#   live_session.sh PROGRAM RECORDING
set -u
program=$1
recording=$2
"$program" --frames 400 --poses --record "$recording" &
pid=$!
window=""
for _ in $(seq 50); do
  window=$(xdotool search --name '^Voidrun$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then echo "live_session: no window" >&2; kill $pid; exit 1; fi
xdotool windowfocus --sync "$window"
sleep 0.5
# A key held for a few frames: a tap shorter than a frame is never seen, as with any key.
tap() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; sleep 0.2; }
# Damping up twice, gravity on for a while, the overlay and the collision view, a pause with two
# single steps, damping down.
tap t; tap t
xdotool keydown g keydown Down; sleep 0.5; xdotool keyup Down keyup g; sleep 0.2
tap F2; tap F3
tap p; tap n; tap n; tap p
tap r
wait $pid
