#!/usr/bin/env bash
# Builds the test suite with ThreadSanitizer in build-tsan/ and runs the tests labelled "tsan" (those that
# start threads), failures fatal.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_BUILD_TESTS=ON -DORV_SANITIZE_THREAD=ON
cmake --build build-tsan -j"$jobs"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L tsan --no-tests=ignore
