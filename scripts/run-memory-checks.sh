#!/usr/bin/env bash
# The test command's memory checks: the window tests under valgrind's
# memcheck and the fuzz targets, side by side in one pool, as many at a time
# as there are cores. Each runs on one core (memcheck serialises a test's
# threads; a fuzzer is one process), so in separate batches a core stood
# idle while the last fuzzer ran on its own.
# The fuzz targets must be built (run-fuzz.sh build).
# Usage: run-memory-checks.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# shellcheck source=pool.sh
source scripts/pool.sh

mapfile -t fuzzers < <(scripts/run-fuzz.sh list)
mapfile -t memchecks < <(scripts/run-valgrind.sh "$build" list)
# The fuzzers run longest (their full time each): they start first.
for target in "${fuzzers[@]}"; do
  pool_add "fuzz $target" scripts/run-fuzz.sh "$target"
done
for test in "${memchecks[@]}"; do
  pool_add "valgrind $test" scripts/run-valgrind.sh "$build" "$test"
done
pool_finish
if [ ${#pool_failed[@]} -ne 0 ]; then
  echo "memory checks failed: ${pool_failed[*]}" >&2
  exit 1
fi
