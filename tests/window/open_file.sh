#!/bin/sh
# open_file.sh PROGRAM WRITER GRABBER OUTPUT.png NAME AREA...: on the X
# display of the caller (an Xvfb of its own), has WRITER write a cipher file
# NAME with the start-up key in a fresh folder, starts PROGRAM there with NAME
# as its argument, relative, and waits for the window titled with the file's
# full path followed by " - Sorvane". Then GRABBER saves the screen with AREA
# checked (X,Y white, X,Y,W,H inked); no window may then be titled "Sorvane"
# alone, as a warning would be, and the program is ended.
set -u
program=$1 writer=$2 grabber=$3 output=$4 file=$5
shift 5
name=$(basename "$program")

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A settings file of the user's must not change the start-up key.
export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
mkdir "$work/files" "$XDG_CONFIG_HOME"
"$writer" "$work/files/$file" || exit 1
caption="$work/files/$file - Sorvane"

start() {
  (cd "$work/files" && exec "$program" "$file" 2>"$work/stderr") &
  pid=$!
}
start

tries=0
until xwininfo -name "$caption" 2>/dev/null | grep -q 'Map State: IsViewable'; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    status=$?
    cat "$work/stderr" >&2
    echo "$name ended with status $status before its window was titled '$caption'" >&2
    pid=
    exit 1
  fi
  tries=$((tries + 1))
  if [ "$tries" -gt 150 ]; then
    echo "$name showed no window titled '$caption' within 15 s; windows:" >&2
    xwininfo -root -children >&2
    exit 1
  fi
  sleep 0.1
done
# The title as the desktop reads it, in UTF-8.
if ! xprop -name "$caption" _NET_WM_NAME | grep -qF "= \"$caption\""; then
  echo "$name: _NET_WM_NAME is not '$caption':" >&2
  xprop -name "$caption" _NET_WM_NAME >&2
  exit 1
fi

"$grabber" "$output" "$@" || exit 1

# The grabber saw the deciphered lines drawn. A warning of the load would
# have been mapped before them: the load shows it as soon as it has set the
# text, and the text is drawn only once the event loop runs again, in the
# warning's own loop at the earliest. So no window titled "Sorvane" alone
# now means none was shown.
if xwininfo -name Sorvane >/dev/null 2>&1; then
  echo "$name showed a window titled 'Sorvane', a warning over its window" >&2
  exit 1
fi

if ! kill -0 "$pid" 2>/dev/null; then
  echo "$name ended while its picture was taken" >&2
  exit 1
fi
kill "$pid"
wait "$pid" 2>/dev/null
pid=
echo "saved $output"
