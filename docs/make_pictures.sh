#!/usr/bin/env bash
# Makes the pictures of the README from the real programs: Sorvane with a
# Japanese text and its menu open, its key panel, and Sorvread showing a cipher
# file, each in a window framed by a window manager on an X server of its own.
# Run it again after a change of the windows, look at each picture, commit them.
#
#   docs/make_pictures.sh [BUILD-FOLDER]     (default build, as scripts/run.sh builds)
set -euo pipefail

docs=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$docs")

if [[ "${1:-}" != --inside ]]; then
  build=$(realpath -m "${1:-$root/build}")
  "$root/scripts/setup.sh" --pictures
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target sorvane sorvread sorv_write_cipher
  exec sh "$root/tests/support/with_xvfb.sh" bash "${BASH_SOURCE[0]}" --inside "$build"
fi

build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/docs.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Each program starts as a new user's would: no settings of this machine's
# user, the start-up key, Japanese captions drawn with the packaged font.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state"
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 NO_AT_BRIDGE=1
mkdir -p "$XDG_CONFIG_HOME"
mkdir "$work/メモ"
iconv -f UTF-8 -t CP932 "$docs/picture-text.txt" >"$work/メモ/買い物.txt"
"$build/tests/window/sorv_write_cipher" "$work/メモ/買い物.mqd" "$work/メモ/買い物.txt"

openbox >/dev/null 2>&1 &
pids+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.1; done

# The screen, once two looks a fifth of a second apart see the same picture.
settled_screen() {
  local before="" now
  for _ in $(seq 100); do
    import -window root "$work/screen.png"
    now=$(md5sum <"$work/screen.png")
    [[ "$now" == "$before" ]] && return 0
    before=$now
    sleep 0.2
  done
  echo "the screen never settled" >&2
  return 1
}

# picture NAME PROGRAM FILE KEYS...: starts PROGRAM on FILE, waits for its
# window to name the file, presses KEYS one by one, and keeps the window with
# its frame (and any menu over it) as docs/NAME.png.
picture() {
  local name=$1 program=$2 file=$3 window x y width height left right top bottom
  shift 3
  (cd "$work/メモ" && exec "$build/$program" "$file") &
  pids+=($!)
  window=$(xdotool search --sync --onlyvisible --name "$file - Sorvane" | head -n 1)
  settled_screen
  for key in "$@"; do
    xdotool key --window "$window" "$key"
    settled_screen
  done
  read -r x y width height < <(xwininfo -id "$window" |
    awk -F: '/Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
             /Width/ { w = $2 } /Height/ { h = $2 } END { print x, y, w, h }')
  IFS=', ' read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //')
  convert "$work/screen.png" -crop "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))" \
    +repage -strip "$docs/$name.png"
  kill "${pids[-1]}"
  wait "${pids[-1]}" 2>/dev/null || true
  echo "saved docs/$name.png"
}

# The file menu with the plain text submenu open.
picture sorvane editor/sorvane 買い物.txt F10 Down Right
# "キーの変更", the fourth item of the file menu, opens the key panel.
picture sorvane-key-panel editor/sorvane 買い物.txt F10 Down Down Down Return
picture sorvread reader/sorvread 買い物.mqd
