#!/usr/bin/env bash
# Sets up, builds and starts the editor (or, with the argument "sorvread", the reader).
set -euo pipefail

program="${1:-sorvane}"
case "$program" in
  sorvane) folder=editor ;;
  sorvread) folder=reader ;;
  *) echo "usage: $0 [sorvane|sorvread]" >&2; exit 2 ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target "$program"
exec "$root/build/$folder/$program"
