#!/bin/sh
# metainfo_test.sh CHANGELOG FILE...: each AppStream metainfo file passes
# appstreamcli's validation offline (its notes, pedantic ones too, are shown)
# and lists every release of the package's changelog, with its date.
changelog=$1
shift
status=0
releases=$(sed -n -e 's/^sorvane (\([^)]*\)).*/\1/p' "$changelog")
for file in "$@"; do
  echo "== $file"
  appstreamcli validate --no-net --pedantic "$file" || status=1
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
