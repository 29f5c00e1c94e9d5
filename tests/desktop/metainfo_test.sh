#!/bin/sh
# metainfo_test.sh CHANGELOG FILE...: each AppStream metainfo file passes
# appstreamcli's validation offline (its notes, pedantic ones too, are shown)
# and lists every release of the package's changelog, with its date.
changelog=$1
shift
status=0
# AppStream 1.0 warns of a component without a homepage. The project has none,
# and an address made up for it would lead nowhere, so that one note is lowered
# to an info. Older validators know no such note and refuse to lower a note
# they do not know.
lowered=
validator=$(appstreamcli --version | sed -n 's/^AppStream version: *//p')
if dpkg --compare-versions "$validator" ge 1.0; then
  lowered=--override=url-homepage-missing=info
fi
releases=$(sed -n -e 's/^sorvane (\([^)]*\)).*/\1/p' "$changelog")
for file in "$@"; do
  echo "== $file"
  appstreamcli validate --no-net --pedantic $lowered "$file" || status=1
  for version in $releases; do
    date=$(sed -n "/^sorvane ($version)/,/^ -- /s/^ -- .*>  //p" "$changelog")
    day=$(date -u -d "$date" +%Y-%m-%d)
    if grep -q "<release version=\"$version\" date=\"$day\">" "$file"; then
      echo "release $version of $day: listed"
    else
      echo "release $version of $day: missing"
      status=1
    fi
  done
done
exit "$status"
