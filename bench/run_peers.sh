#!/usr/bin/env bash
# Measures Sorvane and peer editors on screen, the same way and in one run:
# time to loaded, peak resident set, resize and keystroke latency, by
# window_probe, each run under an Xvfb of its own. See README.md.
#
#   bench/run_peers.sh [OPTIONS]
#     --build=DIR           build folder (default build-bench)
#     --files=A,B           of japanese_64m, japanese_256m, empty_lines_20m, ascii_line_20m (default all)
#     --programs=A,B        of sorvane, gvim, l3afpad, featherpad (default all four)
#     --also NAME=COMMAND   one more program, started as COMMAND FILE (repeatable); its
#                           window's title must name the file, as the others' do
#     --also-untitled NAME=COMMAND   the same for a program whose title does not name
#                           the file (its load must hold up its event loop)
#     --runs=N              runs a program and file for time to loaded (default 3)
#     --timeout=S           cap of each run (default 120)
#     --keystrokes=N        keys a place (default 40), --resizes=N (default 10)
#     --screenshots=DIR     keep the screen at the end of each first run (PPM)
set -euo pipefail

sources=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$sources/build-bench"
files=japanese_64m,japanese_256m,empty_lines_20m,ascii_line_20m
programs=sorvane,gvim,l3afpad,featherpad
also=()
untitled=()
runs=3
timeout=120
keystrokes=40
resizes=10
screenshots=
for argument in "$@"; do
  case "$argument" in
    --build=*) build=${argument#*=} ;;
    --files=*) files=${argument#*=} ;;
    --programs=*) programs=${argument#*=} ;;
    --also=*) also+=("${argument#*=}") ;;
    --also-untitled=*) also+=("${argument#*=}"); untitled+=("${argument#*=}") ;;
    --runs=*) runs=${argument#*=} ;;
    --timeout=*) timeout=${argument#*=} ;;
    --keystrokes=*) keystrokes=${argument#*=} ;;
    --resizes=*) resizes=${argument#*=} ;;
    --screenshots=*) screenshots=$(realpath -m "${argument#*=}"); mkdir -p "$screenshots" ;;
    --also | --also-untitled) ;;
    *)
      if [[ "${previous:-}" == --also* ]]; then
        also+=("$argument")
        if [[ "$previous" == --also-untitled ]]; then untitled+=("$argument"); fi
      else
        echo "run_peers.sh: unknown option $argument" >&2; exit 2
      fi ;;
  esac
  previous=$argument
done
IFS=, read -r -a file_names <<<"$files"
IFS=, read -r -a program_names <<<"$programs"
for entry in "${also[@]}"; do
  [[ "$entry" == *=* ]] || { echo "run_peers.sh: --also wants NAME=COMMAND, not $entry" >&2; exit 2; }
  program_names+=("${entry%%=*}")
done

"$sources/scripts/setup.sh" --bench
cmake -S "$sources" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSORV_BUILD_BENCHMARKS=ON -DSORV_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" -j2 sorvane window_probe write_sample_files >/dev/null
probe="$build/bench/window_probe"
folder=$(mktemp -d "${TMPDIR:-/tmp}/sorv-peers.XXXXXX")
trap 'rm -rf "$folder"' EXIT
echo "== writing the files into $folder"
"$build/bench/write_sample_files" "$folder" "${file_names[@]}" >/dev/null
# FeatherPad reads no code page 932: it gets the same text in UTF-8.
for name in "${file_names[@]}"; do
  if [[ "$name" == japanese_* ]]; then iconv -f CP932 -t UTF-8 "$folder/$name.txt" >"$folder/$name.utf8.txt"; fi
done
ls -l "$folder"
# gvim's start-up files are left out (-u), so that a user's settings change
# nothing; it is told the code set, as l3afpad is, rather than reading the
# bytes as Latin-1 when they are no UTF-8, and keeps no swap file (the one a
# run left behind would hold up the next with a question). Its title names the file.
printf 'set nocompatible\nset fileencodings=cp932\nset noswapfile\n' >"$folder/gvimrc"

# The command line of PROGRAM opening FILE (a name of the folder).
command_of() {
  local program=$1 name=$2 entry
  case "$program" in
    sorvane) echo "$build/editor/sorvane" "$folder/$name.txt" ;;
    gvim) echo gvim -f -u "$folder/gvimrc" -i NONE "$folder/$name.txt" ;;
    # l3afpad guesses from the locale's list of code sets; the only locale
    # here is C.UTF-8, so it is told.
    l3afpad) echo l3afpad --codeset=CP932 "$folder/$name.txt" ;;
    featherpad)
      if [[ -e "$folder/$name.utf8.txt" ]]; then name=$name.utf8; fi
      echo featherpad --standalone "$folder/$name.txt" ;;
    *)
      for entry in "${also[@]}"; do
        if [[ "${entry%%=*}" == "$program" ]]; then echo "${entry#*=}" "$folder/$name.txt"; return; fi
      done
      echo "run_peers.sh: unknown program $program" >&2; return 2 ;;
  esac
}

# The probe's option that waits for the file's name in the window's title,
# unless the program is known to show none.
title_option() {
  local entry
  for entry in "${untitled[@]}"; do
    if [[ "${entry%%=*}" == "$1" ]]; then return; fi
  done
  echo "--title=$2"
}

# One run of the probe under an X server of its own (one program that brings
# its server down spoils no other run), with a home, settings and runtime
# folder of its own and no session bus, so that no program hands its file to
# a running instance or finds another's settings.
probe_once() {
  local home
  home=$(mktemp -d "$folder/home.XXXXXX")
  mkdir -p "$home/config" "$home/cache" "$home/data" "$home/runtime"
  chmod 700 "$home/runtime"
  sh "$sources/tests/support/with_xvfb.sh" env -u QT_QPA_PLATFORM HOME="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" NO_AT_BRIDGE=1 LANG=C.UTF-8 \
    "$probe" --timeout="$timeout" $(title_option "$program" "$name") --program-log="$folder/programs.log" "$@" || true
  rm -rf "$home"
}

# VALUE of KEY on the first line of LINES that starts with PREFIX.
field() {
  awk -v prefix="$1" -v key="$2" '
    index($0, prefix) == 1 { for (i = 2; i <= NF; ++i) if (index($i, key "=") == 1) { print substr($i, length(key) + 2); exit } }' <<<"$3"
}

median_of() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

# The figures KEY... of the line of the first run that starts with PREFIX,
# and how many it counted: a phase stops at the cap of a run.
figures() {
  local prefix=$1 count key text=
  count=$(field "$prefix" count "$full")
  if [[ -z "$count" ]]; then echo "-"; return; fi
  shift
  for key in "$@"; do text+="${text:+ / }$(field "$prefix" "$key" "$full")"; done
  echo "$text ($count)"
}

rows=()
for name in "${file_names[@]}"; do
  for program in "${program_names[@]}"; do
    words=$(command_of "$program" "$name")
    echo
    echo "== $program, $name: load average $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "   $words"
    # The first run takes every figure; the others only time the load.
    shot=()
    if [[ -n "$screenshots" ]]; then shot=(--screenshot="$screenshots/$program-$name.ppm"); fi
    # shellcheck disable=SC2086
    full=$(probe_once --keystrokes="$keystrokes" --resizes="$resizes" "${shot[@]}" -- $words)
    echo "$full" | sed 's/^/   /'
    loads=()
    loaded=$(field "loaded " seconds "$full")
    loads+=("${loaded:-timeout}")
    # A first run that timed out is not repeated: each would cost the cap.
    for ((run = 2; run <= runs && ${#loaded} > 0; ++run)); do
      # shellcheck disable=SC2086
      again=$(probe_once --keystrokes=0 --resizes=0 --no-end -- $words)
      echo "$again" | grep -E '^(loaded|exited)' | sed "s/^/   run $run: /" || true
      loaded=$(field "loaded " seconds "$again")
      loads+=("${loaded:-timeout}")
    done
    numbers=()
    for value in "${loads[@]}"; do [[ "$value" == timeout ]] || numbers+=("$value"); done
    # A timeout counts as slower than any load.
    if ((${#numbers[@]} * 2 > ${#loads[@]})); then
      for value in "${loads[@]}"; do [[ "$value" == timeout ]] && numbers+=(1e9); done
      loaded=$(median_of "${numbers[@]}")
      [[ "$loaded" == 1e9 ]] && loaded="timeout"
    elif grep -q '^x_server_lost' <<<"$full"; then
      loaded="X server lost"
    elif [[ -n "$(field "exited " status "$full")" ]]; then
      loaded="exited with status $(field "exited " status "$full")"
    else
      loaded="timeout (${timeout} s)"
      # A dialog of the program's (a refusal, an error) is the likely reason.
      others=$(sed -n 's/^other_window title=//p' <<<"$full" | sort -u | tr '\n' ' ')
      [[ -n "$others" ]] && loaded="$loaded, window $others"
    fi
    kib=$(field "peak_rss " kib "$full")
    memory=$([[ -n "$kib" ]] && awk -v k="$kib" 'BEGIN { printf "%.0f MiB", k / 1024 }' || echo "-")
    resize=$(figures "resize " median_ms max_ms)
    start=$(figures "keystroke place=start" median_ms p99_ms max_ms)
    end_keys=$(figures "keystroke place=end" median_ms p99_ms max_ms)
    ctrl_end=$(field "ctrl_end " seconds "$full")
    shown=$(field "mapped " seconds "$full")
    titled=$(field "title " seconds "$full")
    rows+=("| $name | $program | ${shown:--} | ${titled:--} | $loaded (${loads[*]}) | $memory | $resize | $start | ${ctrl_end:--} | $end_keys |")
  done
done

echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| file | program | shown s | titled s | loaded s, median (runs) | peak RSS | resize ms median / max (count) | keys at start ms median / p99 / max (count) | Ctrl+End s | keys at end ms median / p99 / max (count) |"
echo "|---|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
