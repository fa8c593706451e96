#!/usr/bin/env bash
# Installs what is missing, builds, and starts a program (gauntlet by default) from the repo root.
#   ./run.sh [gauntlet|cage-shapes|cage-blocks|cage-craft|inertial] [program options]
set -euo pipefail
cd "$(dirname "$0")"
program=${1:-gauntlet}
[ $# -gt 0 ] && shift
case "$program" in
  gauntlet|cage-shapes|cage-blocks|cage-craft|inertial) ;;
  *) echo "run.sh: unknown program '$program' (gauntlet, cage-shapes, cage-blocks, cage-craft, inertial)" >&2; exit 2 ;;
esac
scripts/deps.sh
scripts/build.sh --target "$program"
bin=build/bin/$program

if [ "$program" = inertial ]; then exec "$bin" "$@"; fi
for arg in "$@"; do
  if [ "$arg" = --help ]; then exec "$bin" --help; fi
done

if [ -z "${DISPLAY:-}" ]; then
  shot="$PWD/$program-preview.png"
  echo "run.sh: no display to open a window on. Running $program for 300 frames under Xvfb instead;" >&2
  echo "run.sh: its last picture is written to $shot" >&2
  xvfb-run -a -s "-screen 0 1024x768x24" "$bin" --frames 300 --dt 0.0166 --screenshot "$shot" "$@"
  echo "run.sh: screenshot: $shot" >&2
  exit 0
fi
exec "$bin" "$@"
