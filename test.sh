#!/usr/bin/env bash
# Builds ZEM and runs every test.
#   ./test.sh             the normal build and every test
#   ./test.sh --sanitize  an AddressSanitizer and UndefinedBehaviorSanitizer
#                         build that runs every test
# ZEM_WERROR=ON makes compiler warnings errors (the CI builds set it).
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
install_missing_packages "${ZEM_BUILD_PACKAGES[@]}" "${ZEM_TEST_PACKAGES[@]}"

jobs=$(nproc)
werror=${ZEM_WERROR:-OFF}
labels=(unit cli qt qt_session)

# Every label in turn, each of which must select tests, so that a suite
# whose tests were not found cannot pass for one that passed; and no test
# may be left out of the labels.
run_labels() {
  local dir=$1 label
  local any_label="^($(IFS='|'; echo "${labels[*]}"))\$"
  if ! ctest --test-dir "$dir" -N -LE "$any_label" | grep -q '^Total Tests: 0$'; then
    echo "Tests without one of the labels ${labels[*]}:" >&2
    ctest --test-dir "$dir" -N -LE "$any_label" >&2
    exit 1
  fi
  for label in "${labels[@]}"; do
    ctest --test-dir "$dir" -L "^$label\$" --no-tests=error -j "$jobs" --output-on-failure
  done
}

if [ "${1:-}" = "--sanitize" ]; then
  # Set for the build too: it runs the suites to list their tests. Leaks
  # inside system libraries are suppressed by name in .ci/lsan.supp.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEM_SANITIZE=ON -DZEM_TESTS=ON \
    -DZEM_WERROR="$werror" >/dev/null
  cmake --build build-sanitize -j "$jobs"
  run_labels build-sanitize
  exit 0
fi

# The benchmarks are built too, so they keep compiling; they run by hand.
# The tests are asked for by name: ./run.sh may have made build/ without them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEM_TESTS=ON -DZEM_BENCH=ON -DZEM_WERROR="$werror" >/dev/null
cmake --build build -j "$jobs"
run_labels build
