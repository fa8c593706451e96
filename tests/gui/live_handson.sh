#!/usr/bin/env bash
# A user's hands on a box program in a real window, with the real mouse and keys from xdotool:
# pauses at once, takes hold of the cube that starts at (0, 10, 10) with the left button, resumes
# and drags it, turns the view with the right button, zooms with the wheel, slows the time down,
# drops a body. Runs PROGRAM (cage-blocks) for 300 frames under --record RECORDING and waits for
# it. Run it on an X display (scripts/xvfb.sh).
#   live_handson.sh PROGRAM RECORDING
set -u
program=$1
recording=$2
"$program" --frames 300 --poses --record "$recording" &
pid=$!
window=""
for _ in $(seq 50); do
  window=$(xdotool search --name '^Voidrun' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then echo "live_handson: no window" >&2; kill $pid; exit 1; fi
xdotool windowfocus --sync "$window"
tap() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; sleep 0.1; }
tap p
sleep 0.3
# The cube's start, seen from the fixed view: (0, 10, 10) is 10 units up at 60 units away.
xdotool mousemove --window "$window" 320 143
sleep 0.2
xdotool mousedown 1
sleep 0.2
tap p
for x in 340 380 420 460; do xdotool mousemove --window "$window" "$x" 200; sleep 0.1; done
xdotool mouseup 1
sleep 0.2
xdotool mousedown 3
for x in 300 280 260; do xdotool mousemove --window "$window" "$x" 250; sleep 0.1; done
xdotool mouseup 3
xdotool click 4
sleep 0.1
xdotool click 5
sleep 0.1
tap bracketleft
tap b
wait $pid
