#!/bin/sh
# Configures and builds the benchmarks in their own build folder, runs them,
# and leaves the results there:
#   bench/run.sh [build-folder] [Google Benchmark flags...]
# The build folder defaults to build-bench beside the sources. Any flags go to
# core_benchmarks after the defaults (three repetitions, medians reported).
set -eu

sources=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$sources/build-bench"}
[ $# -gt 0 ] && shift

cmake -S "$sources" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSORV_BUILD_BENCHMARKS=ON -DSORV_BUILD_PROGRAMS=OFF -DSORV_BUILD_TESTS=OFF
# The machine is shared: two jobs at most.
ninja -C "$build" -j2 core_benchmarks cipher_memory cipher_throughput scan_benchmarks

"$build/bench/core_benchmarks" \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$build/core_benchmarks.json" --benchmark_out_format=json \
  "$@" | tee "$build/core_benchmarks.txt"
echo
"$build/bench/cipher_memory" | tee "$build/cipher_memory.txt"
echo
"$build/bench/cipher_throughput" | tee "$build/cipher_throughput.txt"
echo
"$build/bench/scan_benchmarks" \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  | tee "$build/scan_benchmarks.txt"

echo
echo "Results: $build/core_benchmarks.txt, core_benchmarks.json, cipher_memory.txt, cipher_throughput.txt, scan_benchmarks.txt"
