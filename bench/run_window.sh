#!/bin/sh
# Builds and runs the window benchmarks: the keystroke latency both off screen
# and in a real X window under a private Xvfb, and keys in a long line of
# characters without a code. Prints the load average
# before each run, since a busy machine shows in every figure:
#   bench/run_window.sh [build-folder]
set -eu

sources=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$sources/build-bench"}

"$sources/scripts/setup.sh" --bench
cmake -S "$sources" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSORV_BUILD_BENCHMARKS=ON -DSORV_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" -j2 keystroke_latency_bench long_line_keys_bench

loadavg() { echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"; }

echo "== keystroke latency, offscreen"; loadavg
QT_QPA_PLATFORM=offscreen "$build/bench/keystroke_latency_bench" --long-line-kib=1024,20480 --long-line-keystrokes=4
echo
echo "== keystroke latency, real X window (Xvfb, xcb)"; loadavg
sh "$sources/tests/support/with_xvfb.sh" env QT_QPA_PLATFORM=xcb \
  "$build/bench/keystroke_latency_bench" --long-line-kib=1024,20480 --long-line-keystrokes=4
echo
echo "== keys in a long line of characters without a code, real X window (Xvfb, xcb)"; loadavg
sh "$sources/tests/support/with_xvfb.sh" env QT_QPA_PLATFORM=xcb "$build/bench/long_line_keys_bench"
loadavg
