#!/usr/bin/env bash
# Sets up, builds and runs every test: first the suite as built for use, then
# the suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, halting on the first error) together with short runs of the fuzzers.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/setup.sh"

echo "== Build and test"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORV_WERROR=ON
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer, and fuzz"
cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DSORV_SANITIZE=ON -DSORV_BUILD_FUZZERS=ON -DSORV_WERROR=ON
cmake --build "$root/build-sanitize" -j "$jobs"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"
