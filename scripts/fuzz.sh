#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, and runs each over its corpus for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DORV_BUILD_TESTS=OFF -DORV_BUILD_FUZZ=ON -DORV_SANITIZE=ON
cmake --build build-fuzz -j"$(nproc)"

status=0
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  for corpus in "fuzz/corpus/$name" "fuzz/corpus/${name#fuzz_}"; do
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  done
  # fuzz/NAME.flags, when there, holds further libFuzzer flags of that target (its memory bounds, say).
  extra=()
  [ -f "fuzz/$name.flags" ] && read -r -a extra < "fuzz/$name.flags"
  echo "== $name (${seconds}s)"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${extra[@]}" "$work" \
       > "$work.log" 2>&1; then
    tail -n 60 "$work.log"
    status=1
  else
    tail -n 3 "$work.log"
  fi
  rm -rf "$work" "$work.log"
done
exit $status
