#!/bin/bash
# Select all and copy in a real X window (each program under an Xvfb of its
# own), Sorvane beside gvim in one run. For each program and file it prints:
#   copy seconds=      from the copy key until the program answers an X
#                      request again (it names the formats it offers for the
#                      clipboard: `xclip -t TARGETS`, which converts no text)
#   copy peak_kib=     VmHWM since just before the keys, rss_before_kib= then
#   paste seconds=     `xclip -o -selection clipboard -t UTF8_STRING | wc -c`
#   paste peak_kib=    VmHWM since just before it, and the bytes it received
# The window's title must name the file before the keys; then 3 s settle.
#   bench/run_copy.sh [--files=japanese_64m,japanese_256m] [--sorvane=PATH]
#                     [--also NAME=COMMAND]... [build-folder]
# Sorvane and each --also program copy with Ctrl+A, Ctrl+C; gvim (gvim -f -n
# -U NONE -i NONE --cmd 'set fileencodings=cp932') with Escape gg V G "+y.
set -euo pipefail

sources=$(cd "$(dirname "$0")/.." && pwd)
files=japanese_64m,japanese_256m
also=()
sorvane=
build=
while (($#)); do
  case "$1" in
    --files=*) files=${1#*=} ;;
    --sorvane=*) sorvane=${1#*=} ;;  # a Sorvane built elsewhere, not built here; none: gvim alone
    --also) also+=("$2"); shift ;;
    -*) echo "run_copy.sh: unknown option $1" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done
build=${build:-"$sources/build-bench"}
"$sources/scripts/setup.sh" --bench
for tool in xclip xdotool gvim; do
  command -v "$tool" >/dev/null || { echo "run_copy.sh: needs $tool" >&2; exit 2; }
done
IFS=, read -r -a file_names <<<"$files"

cmake -S "$sources" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSORV_BUILD_BENCHMARKS=ON -DSORV_BUILD_TESTS=OFF >/dev/null
targets=(write_sample_files)
[[ -n "$sorvane" ]] || targets+=(sorvane)
ninja -C "$build" -j2 "${targets[@]}" >/dev/null
folder=$(mktemp -d "${TMPDIR:-/tmp}/sorv-copy.XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$build/bench/write_sample_files" "$folder" "${file_names[@]}" >/dev/null
ls -l "$folder"

# One program on one file, under the Xvfb that with_xvfb.sh starts.
cat >"$folder/once.sh" <<'ONCE'
set -eu
name=$1 file=$2
shift 2
"$@" "$file" >/dev/null 2>&1 &
pid=$!
window=$(xdotool search --sync --name "$(basename "$file")" | head -1)
now() { date +%s.%N; }
hwm() { awk '/^VmHWM/ { print $2 }' "/proc/$pid/status"; }
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$pid/status"; }
# Not the measure: time for the text to be drawn and for the load to end.
sleep 3
xdotool windowfocus --sync "$window"
before=$(rss)
echo 5 >"/proc/$pid/clear_refs"
if [ "$name" = gvim ]; then
  xdotool key --delay 100 Escape g g V G
  start=$(now)
  xdotool key quotedbl plus y
else
  xdotool key --delay 100 ctrl+a
  start=$(now)
  xdotool key ctrl+c
fi
# The owner answers a request for its formats only once its event loop runs again.
until xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q UTF8_STRING; do :; done
end=$(now)
echo "copy seconds=$(echo "$end - $start" | bc) rss_before_kib=$before peak_kib=$(hwm) rss_after_kib=$(rss)"
echo 5 >"/proc/$pid/clear_refs"
start=$(now)
bytes=$(xclip -o -selection clipboard -t UTF8_STRING | wc -c)
end=$(now)
echo "paste seconds=$(echo "$end - $start" | bc) bytes=$bytes peak_kib=$(hwm)"
kill "$pid"
ONCE

programs=()
[[ "$sorvane" == none ]] || programs+=("sorvane=${sorvane:-$build/editor/sorvane}")
programs+=("${also[@]}" gvim=gvim)
for file_name in "${file_names[@]}"; do
  for entry in "${programs[@]}"; do
    name=${entry%%=*}
    echo "== $file_name, $name; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    home=$(mktemp -d "$folder/home.XXXXXX")
    if [[ "$name" == gvim ]]; then
      command=(gvim -f -n -U NONE -i NONE --cmd 'set fileencodings=cp932')
    else
      read -r -a command <<<"${entry#*=}"
    fi
    HOME="$home" XDG_CONFIG_HOME="$home" NO_AT_BRIDGE=1 LANG=C.UTF-8 \
      sh "$sources/tests/support/with_xvfb.sh" env -u QT_QPA_PLATFORM \
      sh "$folder/once.sh" "$name" "$folder/$file_name.txt" "${command[@]}" || echo "failed"
    rm -rf "$home"
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
