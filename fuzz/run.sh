#!/usr/bin/env bash
# Builds the host input fuzzer and runs it for SECONDS; non-zero on a crash.
set -euo pipefail

if [[ $# -ne 1 || ! $1 =~ ^[0-9]+$ ]]; then
    echo "usage: $0 SECONDS" >&2
    exit 2
fi
seconds=$1
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz

cmake -S "$root" -B "$build" -G Ninja -DZEM_FUZZ=ON -DZEM_TESTS=OFF \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target host_input_fuzz

# New inputs go to the build tree's corpus; the seeds in the source tree stay as they are.
mkdir -p "$build/corpus" "$build/artifacts"
"$build/fuzz/host_input_fuzz" -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$build/artifacts/" "$build/corpus" "$root/fuzz/corpus"
