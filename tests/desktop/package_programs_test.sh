#!/bin/sh
# package_programs_test.sh FOLDER VERSION: both programs unpacked from the
# package in FOLDER answer --version with VERSION, with no display at all.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for deb in "$1"/*.deb; do dpkg-deb -x "$deb" "$work" || exit 1; done
for program in sorvane sorvread; do
  answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
             timeout 30 "$work/usr/bin/$program" --version 2>"$work/stderr")
  result=$?
  echo "$program --version: status $result, output: $answer"
  [ -s "$work/stderr" ] && sed 's/^/  stderr: /' "$work/stderr"
  if [ "$result" -ne 0 ]; then status=1; fi
  if ! printf '%s\n' "$answer" | grep -qwF -- "$2"; then
    echo "  the answer does not name version $2"
    status=1
  fi
done
exit "$status"
