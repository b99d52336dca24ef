#!/usr/bin/env bash
# Builds ZEM and starts it.
#   ./run.sh                  the window, with COM1 on a local shell
#   ./run.sh --com1 SPEC ...  the window with these options
#   ./run.sh replay ...       a zem-cli tool (replay, connect, dial, script, send, receive, get, finish)
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
install_missing_packages "${ZEM_BUILD_PACKAGES[@]}"
# A new build tree leaves the tests out (they want packages this one does
# not); a tree that has them, made by ./test.sh, keeps them.
tests=()
[ -f build/CMakeCache.txt ] || tests=(-DZEM_TESTS=OFF)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${tests[@]}" >/dev/null
case "${1:-}" in
  replay|connect|dial|script|send|receive|get|finish)
    cmake --build build --target zem-cli
    exec build/src/zem-cli "$@"
    ;;
esac
cmake --build build --target zem
if [ $# -eq 0 ]; then
  exec build/src/shell/qt/zem --com1 "exec:exec ${SHELL:-/bin/sh}"
fi
exec build/src/shell/qt/zem "$@"
