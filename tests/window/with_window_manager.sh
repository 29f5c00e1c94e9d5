#!/bin/sh
# with_window_manager.sh COMMAND ARGS...: runs COMMAND on the X server of
# DISPLAY with openbox managing its windows, as a desktop would: windows
# framed and reparented, placed and activated by the manager.
set -u
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null; wait "$manager" 2>/dev/null' EXIT
tries=0
# A manager says it runs by naming its check window on the root window.
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  if ! kill -0 "$manager" 2>/dev/null; then
    echo "openbox did not start" >&2
    exit 1
  fi
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ]; then
    echo "openbox did not take the screen within 30 s" >&2
    exit 1
  fi
  sleep 0.1
done
"$@"
