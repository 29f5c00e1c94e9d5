#!/bin/sh
# desktop_entries_test.sh ENTRY...: each desktop entry passes
# desktop-file-validate with neither error nor warning; hints are shown.
status=0
for entry in "$@"; do
  report=$(desktop-file-validate "$entry" 2>&1)
  result=$?
  [ -n "$report" ] && printf '%s\n' "$report"
  if [ "$result" -ne 0 ] || printf '%s\n' "$report" | grep -q -e ': error: ' -e ': warning: '; then
    echo "invalid: $entry"
    status=1
  else
    echo "valid: $entry"
  fi
done
exit "$status"
