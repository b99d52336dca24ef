#!/usr/bin/env bash
# Builds ZEM and starts it. Arguments go to the program, for example
#   ./run.sh replay ZEM.LOG
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
install_missing_packages "${ZEM_BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEM_TESTS=OFF >/dev/null
cmake --build build --target zem-cli
if [ $# -eq 0 ]; then
  exec build/src/zem-cli --help
fi
exec build/src/zem-cli "$@"
