#!/bin/sh
# metainfo_test.sh FILE...: each AppStream metainfo file passes
# appstreamcli's validation offline; its notes, pedantic ones too, are shown.
status=0
for file in "$@"; do
  echo "== $file"
  appstreamcli validate --no-net --pedantic "$file" || status=1
done
exit "$status"
