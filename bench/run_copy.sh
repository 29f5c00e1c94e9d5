#!/bin/bash
# Select all and copy in a real X window, Sorvane beside gvim in one run:
# how long until the window answers a key pressed right after the copy, the
# memory the process took until another program asks, then how long
# `xclip -o -selection clipboard -t UTF8_STRING | wc -c` takes to get the text, and the
# memory the process took for it. Prints the load average before each run.
#   bench/run_copy.sh [--files=japanese_64m,japanese_256m] [--runs=N] [--timeout=S]
#                     [--sorvane=PATH] [--also NAME=COMMAND]... [build-folder]
# gvim is run as `gvim -f -n -U NONE -i NONE --cmd 'set fileencodings=cp932' FILE` and copies
# with Escape gg V G "+y (its answer key Ctrl+L redraws it); Sorvane and each
# --also program (its FILE in code page 932) with Ctrl+A, Ctrl+C, answering Right.
set -euo pipefail

sources=$(cd "$(dirname "$0")/.." && pwd)
files=japanese_64m,japanese_256m
runs=1
timeout=120
also=()
sorvane=
build=
while (($#)); do
  case "$1" in
    --files=*) files=${1#*=} ;;
    --runs=*) runs=${1#*=} ;;
    --timeout=*) timeout=${1#*=} ;;
    --sorvane=*) sorvane=${1#*=} ;;  # a Sorvane built elsewhere, not built here
    --also) also+=("$2"); shift ;;
    -*) echo "run_copy.sh: unknown option $1" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done
build=${build:-"$sources/build-bench"}
command -v xclip >/dev/null || { echo "run_copy.sh: needs xclip" >&2; exit 2; }
IFS=, read -r -a file_names <<<"$files"

"$sources/scripts/setup.sh" --bench
cmake -S "$sources" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSORV_BUILD_BENCHMARKS=ON -DSORV_BUILD_TESTS=OFF >/dev/null
targets=(window_probe write_sample_files)
[[ -n "$sorvane" ]] || targets+=(sorvane)
ninja -C "$build" -j2 "${targets[@]}" >/dev/null
probe="$build/bench/window_probe"
folder=$(mktemp -d "${TMPDIR:-/tmp}/sorv-copy.XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$build/bench/write_sample_files" "$folder" "${file_names[@]}" >/dev/null
ls -l "$folder"

programs=("sorvane=${sorvane:-$build/editor/sorvane}" "${also[@]}" "gvim=gvim")
reader='xclip -o -selection clipboard -t UTF8_STRING | wc -c'

probe_once() {
  local name=$1 command=$2 file=$3 home
  home=$(mktemp -d "$folder/home.XXXXXX")
  mkdir -p "$home/config" "$home/cache" "$home/data" "$home/runtime"
  chmod 700 "$home/runtime"
  local keys=(--copy-keys=ctrl+a,ctrl+c --answer-key=Right)
  local -a run=($command)
  if [[ "$name" == gvim ]]; then
    keys=(--copy-keys=Escape,g,g,shift+v,shift+g,shift+apostrophe,shift+equal,y --answer-key=ctrl+l)
    run=(gvim -f -n -U NONE -i NONE --cmd 'set fileencodings=cp932')
  fi
  sh "$sources/tests/support/with_xvfb.sh" env -u QT_QPA_PLATFORM HOME="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" NO_AT_BRIDGE=1 LANG=C.UTF-8 \
    "$probe" --timeout="$timeout" --title="$(basename "$file")" --titled-is-loaded --resizes=0 --keystrokes=0 --no-end \
    --program-log="$folder/programs.log" "${keys[@]}" --clipboard-reader="$reader" -- "${run[@]}" "$file" || true
  rm -rf "$home"
}

for file_name in "${file_names[@]}"; do
  for ((run = 1; run <= runs; ++run)); do
    for entry in "${programs[@]}"; do
      echo "== $file_name, ${entry%%=*}, run $run; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
      probe_once "${entry%%=*}" "${entry#*=}" "$folder/$file_name.txt" | grep -E '^(loaded|copy|paste|peak_rss|exited|other_window)'
    done
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
