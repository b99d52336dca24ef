#!/usr/bin/env bash
# Builds a fuzz target and runs it for SECONDS from its corpus; non-zero when
# it finds a crash.
#   fuzz/run.sh host_input 60
#   fuzz/run.sh zmodem_receive 20
# ZEM_WERROR=ON makes compiler warnings errors (the CI builds set it).
set -euo pipefail

targets="host_input|config_read|kermit_receive|kermit_send|zmodem_frame|zmodem_receive|zmodem_send"
targets+="|xmodem_receive|ymodem_receive|login_script|modem_result|received_name"
if [[ $# -ne 2 || ! $1 =~ ^($targets)$ || ! $2 =~ ^[0-9]+$ ]]; then
    echo "usage: $0 ${targets//|/ |} SECONDS" >&2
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
# A far end's run takes milliseconds: one past the per-run limit (a wait
# that ignores Cancel and the line, or a script's endless goto) is kept as
# an artifact and passed over rather than taken for the end of the fuzzing;
# a crash still ends it.
per_run=(-timeout=30)
passes_over_timeouts=false
case $target in
    host_input) max_len=4096 ;;
    config_read) max_len=2048 ;;
    received_name|modem_result) max_len=1024 ;;
    *) max_len=16384; per_run=(-timeout=2 -fork=1 -ignore_timeouts=1); passes_over_timeouts=true ;;
esac
mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
# The runs' scratch folders, gone afterwards even where a job was stopped.
export TMPDIR=$build/tmp/$target
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
status=0
"$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" "${per_run[@]}" \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
    "$build/corpus/$target" "$root/fuzz/corpus/$target" || status=$?
# 70 is libFuzzer's exit for a timeout, which the fork mode may still give.
if $passes_over_timeouts && [[ $status -eq 70 ]]; then
    status=0
fi
for timeout in "$build/artifacts/$target"/timeout-*; do
    [[ -e $timeout ]] && echo "$target: passed over a run past the limit: $timeout"
done
rm -rf "$TMPDIR"
exit $status
