#!/bin/sh
# no_display.sh SORVANE SORVREAD VERSION: with no display at all, --version
# and --help answer on standard output and exit 0; anything else prints one
# line on standard error that says what is missing and exits non-zero,
# without a core dump; a wrong command line exits 2, as the manual pages say.
set -u
sorvane=$1 sorvread=$2 version=$3
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failed=0

# run STATUS PROGRAM ARGS...: runs the program without a display; it must
# exit with STATUS (1 is the status of a missing display, and unlike 134
# after an abort, no signal's).
run() {
  expected=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" >"$out" 2>"$err" </dev/null
  status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "$*: exit status $status, not $expected" >&2
    cat "$err" >&2
    failed=1
  fi
}

expect() {
  if ! grep -q "$2" "$1"; then
    echo "expected '$2' in:" >&2
    cat "$1" >&2
    failed=1
  fi
}

for program in "$sorvane" "$sorvread"; do
  name=$(basename "$program")
  run 0 "$program" --version
  [ "$(cat "$out")" = "$name $version" ] || { echo "$name --version printed '$(cat "$out")'" >&2; failed=1; }
  run 0 "$program" --help
  expect "$out" "Usage: .*$name \[options\] \[FILE\]"
  [ -s "$err" ] && { echo "$name --help wrote to standard error:" >&2; cat "$err" >&2; failed=1; }

  # A wrong command line is a usage error (2) with or without a display.
  for arguments in "--bogus" "a.txt b.txt"; do
    # shellcheck disable=SC2086 # two arguments in one string
    run 2 "$program" $arguments
    [ -s "$out" ] && { echo "$name $arguments wrote to standard output" >&2; failed=1; }
    expect "$err" "$name"
  done

  for arguments in "" "memo.mqd"; do
    # shellcheck disable=SC2086 # no argument at all when empty
    run 1 "$program" $arguments
    [ -s "$out" ] && { echo "$name $arguments wrote to standard output" >&2; failed=1; }
    lines=$(wc -l <"$err")
    [ "$lines" -eq 1 ] || { echo "$name $arguments: $lines lines on standard error" >&2; failed=1; }
    expect "$err" "^$name: no graphical display (DISPLAY or WAYLAND_DISPLAY) is available$"
  done
done
exit "$failed"
