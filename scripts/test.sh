#!/usr/bin/env bash
# Sets up, builds and runs every test: first the suite as built for use, then
# the suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, halting on the first error) together with short runs of the fuzzers.
# With --first-stage it stops after the first, and installs no clang for the
# second.
set -euo pipefail

case "${1:-}" in
  "") first_stage_only=0 ;;
  --first-stage) first_stage_only=1 ;;
  *) echo "usage: $0 [--first-stage]" >&2; exit 2 ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
if ((first_stage_only)); then
  "$root/scripts/setup.sh" --without-clang
else
  "$root/scripts/setup.sh"
fi

echo "== Build and test"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORV_WERROR=ON
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
# Each stage says how long it took, setup included in the first: what a CI
# time limit has to hold.
echo "== First stage passed in $SECONDS s"
if ((first_stage_only)); then exit 0; fi

echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer, and fuzz"
started=$SECONDS
# The symbolizer of the clang that builds the suite (setup.sh installs it):
# the leak suppressions of tests/support/x11_leaks.supp name functions, and
# reports name them too. On Debian 13 its name on the PATH carries clang's
# version, so the sanitizers are told where it is rather than left to search.
symbolizer=$(clang++ -print-prog-name=llvm-symbolizer)
if [[ ! -x "$symbolizer" ]]; then
  echo "test.sh: clang has no llvm-symbolizer ($symbolizer)" >&2
  exit 1
fi
export ASAN_SYMBOLIZER_PATH="$symbolizer"
cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DSORV_SANITIZE=ON -DSORV_BUILD_FUZZERS=ON -DSORV_WERROR=ON
cmake --build "$root/build-sanitize" -j "$jobs"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"
echo "== Second stage passed in $((SECONDS - started)) s"
