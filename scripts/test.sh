#!/usr/bin/env bash
# Builds and runs the whole test suite. With --sanitize: the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (failures fatal) in build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build-test
flags=(-DCMAKE_BUILD_TYPE=Debug -DORV_BUILD_TESTS=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  flags+=(-DORV_SANITIZE=ON)
fi

jobs=${JOBS:-$(nproc)}
cmake -S . -B "$dir" -G Ninja "${flags[@]}"
cmake --build "$dir" -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j"$jobs"
