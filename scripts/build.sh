#!/usr/bin/env bash
# Installs what is missing, builds everything (library, host, tools, tests, benchmarks) in build/, and runs
# the library's main job. Arguments are passed to the main job (for example a mesh file).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=ON
cmake --build build -j"$(nproc)"

if [ -x build/tools/orvsimplify ]; then
  exec build/tools/orvsimplify "$@"
elif [ -x build/platform/host/orvstartup ]; then
  exec build/platform/host/orvstartup
fi
echo "Built; no main job program yet."
