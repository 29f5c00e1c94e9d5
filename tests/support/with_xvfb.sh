#!/bin/sh
# with_xvfb.sh COMMAND ARGS...: runs COMMAND with DISPLAY set to an X server
# of its own. Xvfb chooses a free display itself (-displayfd), so runs side
# by side, ours or anyone else's, never race for the same number.
set -u
numberfile=$(mktemp)
# -noreset: by default the server resets whenever its last client leaves, and
# a program that connects during the reset is refused. The tests' own polls
# (xwininfo) are such clients, coming and going while the program starts.
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$numberfile" 2>/dev/null &
server=$!
# The programs journal unsaved edits in the user's state folder, and offer
# back at start-up what they find there: a folder of the run's own keeps the
# user's journals out of the tests and the tests' out of the user's.
XDG_STATE_HOME=$(mktemp -d)
export XDG_STATE_HOME
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$numberfile"; rm -rf "$XDG_STATE_HOME"' EXIT

tries=0
until [ -s "$numberfile" ] && grep -q '^[0-9][0-9]*$' "$numberfile"; do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb did not start" >&2
    exit 1
  fi
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ]; then
    echo "Xvfb gave no display within 30 s" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=":$(cat "$numberfile")"
export DISPLAY
"$@"
