#!/bin/sh
# man_pages_test.sh PAGE...: each manual page formats without a single
# warning, in the plain C locale (where a character beyond ASCII cannot be
# shown) as in UTF-8, and has a NAME line that whatis can index.
status=0
for page in "$@"; do
  for locale in C C.UTF-8; do
    warnings=$(LC_ALL=$locale man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
      printf '%s (LC_ALL=%s):\n%s\n' "$page" "$locale" "$warnings"
      status=1
    fi
  done
  lexgrog "$page" || status=1
done
exit "$status"
