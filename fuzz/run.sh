#!/usr/bin/env bash
# Builds a fuzz target and runs it for SECONDS from its corpus; non-zero when
# it finds a crash.
#   fuzz/run.sh host_input 60
#   fuzz/run.sh config_read 30
# ZEM_WERROR=ON makes compiler warnings errors (the CI builds set it).
set -euo pipefail

if [[ $# -ne 2 || ! $1 =~ ^(host_input|config_read)$ || ! $2 =~ ^[0-9]+$ ]]; then
    echo "usage: $0 host_input|config_read SECONDS" >&2
    exit 2
fi
target=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz

cmake -S "$root" -B "$build" -G Ninja -DZEM_FUZZ=ON -DZEM_TESTS=OFF \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZEM_WERROR="${ZEM_WERROR:-OFF}" >/dev/null
cmake --build "$build" --target "${target}_fuzz"

# New inputs go to the build tree's corpus; the committed corpus in the
# source tree stays as it is. Host input may grow to four window blocks.
case $target in
    host_input) max_len=4096 ;;
    config_read) max_len=2048 ;;
esac
mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
"$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
    "$build/corpus/$target" "$root/fuzz/corpus/$target"
