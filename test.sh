#!/usr/bin/env bash
# Builds ZEM and runs every test.
#   ./test.sh             the normal build and every test
#   ./test.sh --sanitize  an AddressSanitizer and UndefinedBehaviorSanitizer
#                         build that runs the unit tests
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
install_missing_packages "${ZEM_BUILD_PACKAGES[@]}" "${ZEM_TEST_PACKAGES[@]}"

jobs=$(nproc)
if [ "${1:-}" = "--sanitize" ]; then
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEM_SANITIZE=ON >/dev/null
  cmake --build build-sanitize -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize -L unit -j "$jobs" --output-on-failure
  exit 0
fi

# The benchmarks are built too, so they keep compiling; they run by hand.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEM_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure
