#!/usr/bin/env bash
# Loads and saves of large files: Sorvane's through its window and file
# commands (file_commands_bench), and gvim's `:w` of the same text, each
# gvim run under an Xvfb of its own. See README.md.
#
#   bench/run_saves.sh [--build=DIR] [--runs=N] [--also NAME=BENCH]
#     --also NAME=BENCH   another build of file_commands_bench (main's, say),
#                         run the same way in the same run (repeatable)
set -euo pipefail

sources=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$sources/build-bench"
runs=3
benches=()
for argument in "$@"; do
  case "$argument" in
    --build=*) build=${argument#*=} ;;
    --runs=*) runs=${argument#*=} ;;
    --also=*) benches+=("${argument#*=}") ;;
    *) echo "run_saves.sh: unknown option $argument" >&2; exit 2 ;;
  esac
done

"$sources/scripts/setup.sh" --bench
cmake -S "$sources" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSORV_BUILD_BENCHMARKS=ON -DSORV_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" -j2 file_commands_bench write_sample_files >/dev/null
benches=("sorvane=$build/bench/file_commands_bench" "${benches[@]}")
folder=$(mktemp -d "${TMPDIR:-/tmp}/sorv-saves.XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$build/bench/write_sample_files" "$folder" japanese_64m japanese_256m >/dev/null
printf 'set nocompatible\nset fileencodings=cp932\nset noswapfile\n' >"$folder/gvimrc"

# A cipher file of the 64 MiB text, for the cipher loads: the cipher file of
# the 256 MB text is beyond the largest load.
"$build/bench/file_commands_bench" "$folder" "$folder/japanese_64m.txt" >/dev/null
mv "$folder/saved.mqd" "$folder/japanese_64m.mqd"
ls -l "$folder"

# The largest of the process's peak, in MiB, and the median of the times.
median_of() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

for name in japanese_64m japanese_256m; do
  for entry in "${benches[@]}"; do
    echo
    echo "== ${entry%%=*}, $name: load average $(cut -d' ' -f1-3 /proc/loadavg)"
    for ((run = 1; run <= runs; ++run)); do
      rm -f "$folder/saved.txt" "$folder/saved.mqd"
      sh "$sources/tests/support/with_xvfb.sh" env QT_QPA_PLATFORM=xcb "${entry#*=}" "$folder" \
        "$folder/$name.txt" "$folder/japanese_64m.mqd" | sed "s/^/   run $run: /"
    done
  done
  echo
  echo "== gvim :w, $name: load average $(cut -d' ' -f1-3 /proc/loadavg)"
  times=()
  for ((run = 1; run <= runs; ++run)); do
    rm -f "$folder/saved.txt" "$folder/gvim.time"
    # Timed inside gvim, from before the write to after it; the peak is the
    # whole process's, the load's included.
    /usr/bin/time -o "$folder/gvim.peak" -f '%M' sh "$sources/tests/support/with_xvfb.sh" gvim -f -u "$folder/gvimrc" \
      -i NONE "$folder/$name.txt" \
      -c "let s = reltime() | write! $folder/saved.txt | call writefile([reltimestr(reltime(s))], '$folder/gvim.time') | qall!" \
      >/dev/null 2>&1
    peak=$(tail -1 "$folder/gvim.peak")
    taken=$(tr -d ' ' <"$folder/gvim.time")
    cmp -s "$folder/saved.txt" "$folder/$name.txt" && same=same || same=different
    echo "   run $run: gvim_save seconds=$taken peak_of_process_mib=$((peak / 1024)) bytes=$(stat -c %s "$folder/saved.txt") $same"
    times+=("$taken")
  done
  echo "   gvim_save median seconds=$(median_of "${times[@]}")"
done
echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
