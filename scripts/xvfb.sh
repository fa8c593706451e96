#!/bin/sh
# Runs COMMAND on an X server of its own and ends the server after it. The server picks a free
# display itself and says which (-displayfd), so runs started at the same moment (tests in
# parallel) never pick the same display number, as guessing one from the lock files can.
#   scripts/xvfb.sh [-s "SERVER ARGS"] COMMAND [ARG...]
# The status is COMMAND's; 1 with a message when no server could be started.
set -u
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ] && [ $# -ge 2 ]; then
  server_args=$2
  shift 2
fi
dir=$(mktemp -d) || exit 1
pid=
stop() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkfifo "$dir/display" || exit 1
# A cookie of its own, so that only this run's clients may draw on the server. The server takes
# every cookie of its file whatever display it is written for; the clients look for their display's.
cookie=$(mcookie) || exit 1
XAUTHORITY=$dir/auth
export XAUTHORITY
xauth add :0 . "$cookie" 2>/dev/null || exit 1
# shellcheck disable=SC2086  # the server's arguments are words of their own
# -noreset: a server of its own needs no fresh start when its last client leaves, and a
# client connecting during one (a test polling for a window) would be turned away.
Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$dir/auth" $server_args 3>"$dir/display" >"$dir/log" 2>&1 &
pid=$!
read -r display < "$dir/display" || display=
if [ -z "$display" ]; then
  echo "xvfb.sh: the X server did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
xauth add ":$display" . "$cookie" 2>/dev/null || exit 1
DISPLAY=:$display
export DISPLAY
"$@"
status=$?
exit $status
