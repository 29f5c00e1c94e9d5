#!/bin/sh
# screenshot.sh PROGRAM GRABBER OUTPUT.png X,Y...: starts PROGRAM on the X
# display of the caller (an Xvfb of its own), waits until its window is
# mapped, checks that it carries an icon (and, under a window manager, a
# title bar to show it in), has GRABBER save the screen once it
# is drawn (each X,Y white), and ends the program, which must still be
# running by then.
set -u
program=$1 grabber=$2 output=$3
shift 3
name=$(basename "$program")

config=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$config"
}
trap cleanup EXIT

# A settings file of the user's must not change what the picture shows.
export XDG_CONFIG_HOME="$config"
export QT_QPA_PLATFORM=xcb

"$program" &
pid=$!

tries=0
until xwininfo -name Sorvane 2>/dev/null | grep -q 'Map State: IsViewable'; do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "$name ended before its window was mapped" >&2
    exit 1
  fi
  tries=$((tries + 1))
  if [ "$tries" -gt 150 ]; then
    echo "$name mapped no window within 15 s" >&2
    exit 1
  fi
  sleep 0.1
done

# The icon is an SVG compiled into the program, drawn by Qt's SVG icon engine.
if ! xprop -name Sorvane _NET_WM_ICON | grep -q 'Icon ('; then
  echo "$name set no window icon" >&2
  exit 1
fi

# Under a window manager the icon is meant to show in the window's title bar:
# the manager must have framed the window with one. The frame's extents are
# left, right, top, bottom; a title bar makes the top deeper than the bottom,
# which a bare border does not.
if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  extents=$(xprop -name Sorvane _NET_FRAME_EXTENTS |
    sed -n 's/.*= *[0-9]*, *[0-9]*, *\([0-9]*\), *\([0-9]*\)$/\1 \2/p')
  top=${extents% *} bottom=${extents#* }
  if [ -z "$extents" ] || [ "$top" -le "$bottom" ]; then
    echo "$name has no title bar under the window manager" >&2
    exit 1
  fi
fi

"$grabber" "$output" "$@" || exit 1

if ! kill -0 "$pid" 2>/dev/null; then
  echo "$name ended while its picture was taken" >&2
  exit 1
fi
kill "$pid"
wait "$pid" 2>/dev/null
pid=
echo "saved $output"
