#!/bin/sh
# journal_recovery.sh PROGRAM WRITER TYPED CLIPBOARD SIGNAL KIND: on the X
# display of the caller (an Xvfb of its own), starts PROGRAM on a new text
# (KIND "new"), a plain text file ("plain") or a cipher file WRITER writes
# ("cipher"), types a few words at the end of the text, waits until TYPED
# finds them in the journal, and ends the program with SIGNAL (KILL, SEGV);
# TERM is sent as soon as the words are in the text, before the journal's
# own write, which the orderly end must then make.
# A restart (on the same file, or bare for a new text) must offer the work
# back; Return takes it, and the text area, copied out with Ctrl+A Ctrl+C and
# read by CLIPBOARD, must hold the base followed by the words. A cipher file's
# journal must not hold the words in the clear.
set -u
program=$1 writer=$2 typed=$3 clipboard=$4 signal=$5 kind=$6
name=$(basename "$program")
words='typed words'

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "$name ($kind, $signal): $*" >&2
  [ -f "$work/stderr" ] && cat "$work/stderr" >&2
  exit 1
}

export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=xcb
journals="$XDG_STATE_HOME/sorvane"
mkdir "$work/files" "$XDG_CONFIG_HOME"
case $kind in
  new) file= first=Sorvane caption="無題 - Sorvane" base= ;;
  plain) file="$work/files/memo.txt" caption="$file - Sorvane" first=$caption base='first line
'
    printf 'first line\r\n' >"$file" ;;
  cipher) file="$work/files/memo.mqd" caption="$file - Sorvane" first=$caption
    "$writer" "$file" || exit 1
    base=$(for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo '日本語のテキスト、暗号ファイルから。'; done)'
' ;;
esac

start() {
  if [ -n "$file" ]; then "$program" "$file" 2>>"$work/stderr" & else "$program" 2>>"$work/stderr" & fi
  pid=$!
}
# Polls, 0.1 s at a time for at most 20 s, until the command succeeds.
wait_for() {
  tries=0
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || fail "ended while waiting for: $*"
    tries=$((tries + 1))
    [ "$tries" -gt 200 ] && fail "gave up waiting for: $*"
    sleep 0.1
  done
}
shown() { xwininfo -name "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
journal_holds() { "$typed" "$journals" | grep -qF "$words"; }
window_of() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }
# The message box: titled as the program is before it names a file, so told
# from the main window by its type.
question() {
  for window in $(xdotool search --onlyvisible --name '^Sorvane$'); do
    if xprop -id "$window" _NET_WM_WINDOW_TYPE | grep -q DIALOG; then
      echo "$window"
      return 0
    fi
  done
  return 1
}
asked() { question >/dev/null; }

start
wait_for shown "$first"
xdotool windowfocus --sync "$(window_of "$first")"
xdotool key --delay 30 ctrl+End
xdotool type --delay 30 "$words"
if [ "$signal" = TERM ]; then
  # The orderly end writes out what the journal still holds, however soon
  # after the typing it comes: wait only until the words are in the text.
  xdotool key ctrl+a ctrl+c
  in_text() { "$clipboard" | grep -qF "$words"; }
  wait_for in_text
  kill -TERM "$pid"
  wait "$pid"
  status=$?
  pid=
  [ "$status" = 143 ] || fail "TERM ended the program with $status"
  journal_holds || fail "TERM left no journal holding the words"
else
  wait_for journal_holds
fi
[ "$(stat -c %a "$journals")" = 700 ] || fail "the journal folder is not 0700"
for journal in "$journals"/*.journal; do
  [ "$(stat -c %a "$journal")" = 600 ] || fail "$journal is not 0600"
  if [ "$kind" = cipher ] && grep -qF 'typed' "$journal"; then fail "the cipher file's journal holds the words in the clear"; fi
done
if [ -n "$pid" ]; then
  kill "-$signal" "$pid"
  wait "$pid" 2>/dev/null
  pid=
fi

start
wait_for asked
xdotool windowfocus --sync "$(question)"
xdotool key Return
gone() { ! asked; }
wait_for gone
wait_for shown "$caption"
xdotool windowfocus --sync "$(window_of "$caption")"
xdotool key ctrl+a ctrl+c
expected="$base$words"
copied() { [ "$("$clipboard")" = "$expected" ]; }
tries=0
until copied; do
  tries=$((tries + 1))
  if [ "$tries" -gt 50 ]; then
    printf 'expected: %s\ncopied:   %s\n' "$expected" "$("$clipboard")" >&2
    fail "the restarted window does not hold the work typed before $signal"
  fi
  sleep 0.1
done
kill -TERM "$pid"
wait "$pid"
status=$?
pid=
[ "$status" = 143 ] || fail "TERM ended the restarted program with $status"
# TERM keeps the work: the journal is still there, holding the words.
"$typed" "$journals" | grep -qF "$words" || fail "TERM removed the journal"
exit 0
