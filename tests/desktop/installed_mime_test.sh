#!/bin/sh
# installed_mime_test.sh PREFIX: with only PREFIX and the system on the data
# path, a cipher file has its own type whatever the case of its suffix, other
# files keep theirs, and each type is offered to the programs meant for it.
set -u
prefix=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$work/data"
status=0

# name | the type xdg-mime must give it
while IFS='|' read -r name expected; do
  printf '8ACA 8D3C\r\n' >"$work/$name"
  found=$(xdg-mime query filetype "$work/$name")
  echo "$name: $found"
  if [ "$found" != "$expected" ]; then
    echo "  expected $expected"
    status=1
  fi
done <<'TABLE'
letter.mqd|application/x-sorvane-cipher
LETTER.MQD|application/x-sorvane-cipher
letter.Mqd|application/x-sorvane-cipher
letter.txt|text/plain
letter.mqd.txt|text/plain
TABLE

# type | the desktop entries that offer to open it, and no others: a web page
# is a browser's, not the editor's
cache="$prefix/share/applications/mimeinfo.cache"
while IFS='|' read -r type entries; do
  line=$(grep "^$type=" "$cache")
  offered=${line#*=}
  echo "$type: $offered"
  expected=$(for entry in $entries; do printf '%s;' "$entry"; done)
  if [ "$(printf '%s' "$offered" | tr ';' '\n' | sort | tr '\n' ';')" != "$expected" ]; then
    echo "  expected $expected"
    status=1
  fi
done <<'TABLE'
application/x-sorvane-cipher|sorvane.desktop sorvread.desktop
text/plain|sorvane.desktop
text/html|
TABLE
exit "$status"
