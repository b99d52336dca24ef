#!/usr/bin/env bash
# Writes the committed seed corpus of the far-end fuzz targets again, from
# the tests' packet and frame builders (fuzz/make_corpus.cpp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
cmake -S "$root" -B "$build" -G Ninja -DZEM_FUZZ=ON -DZEM_TESTS=OFF \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZEM_WERROR="${ZEM_WERROR:-OFF}" >/dev/null
cmake --build "$build" --target make_fuzz_corpus
"$build/fuzz/make_fuzz_corpus" "$root/fuzz/corpus"
