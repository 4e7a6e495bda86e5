#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
# Usage: run-fuzz.sh            build, then fuzz every target, as many at a
#                               time as there are cores
#        run-fuzz.sh build      configure and build only
#        run-fuzz.sh list       the targets' names, one a line (after build)
#        run-fuzz.sh TARGET     fuzz one target (the test command's pool
#                               runs them so, beside the valgrind checks)
# KESTIVO_FUZZ_SECONDS sets the time per target (default 60).
#
# Every target named fuzz_* in the build is a fuzzer (see kestivo_add_fuzzer
# in tests/fuzz/CMakeLists.txt); its seeds sit in fuzz_<name>.seeds beside it.
# The corpus grows in build-fuzz/corpus/<target>, and an input that makes a
# target fail is kept in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
# On CI (CI=true) a missing clang is an error: a skipped fuzz run would
# look like a clean one.
if ! command -v clang++ >/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "clang++ not found: cannot fuzz (CI=true)" >&2
    exit 1
  fi
  [ "$what" = list ] || echo "clang++ not found: fuzzing skipped"
  exit 0
fi

seconds=${KESTIVO_FUZZ_SECONDS:-60}
build=build-fuzz

targets() {
  ninja -C "$build" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): phony$/\1/p'
}

if [ "$what" = all ] || [ "$what" = build ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
    -DKESTIVO_FUZZ=ON -DKESTIVO_GUI=OFF -DKESTIVO_BUILD_BENCHMARKS=OFF \
    -DKESTIVO_WERROR="${KESTIVO_WERROR:-OFF}" >/dev/null
  mapfile -t all < <(targets)
  if [ ${#all[@]} -eq 0 ]; then
    echo "no fuzz targets found" >&2
    exit 1
  fi
  cmake --build "$build" --target "${all[@]}"
  [ "$what" = build ] && exit 0
fi
if [ "$what" = list ]; then
  targets
  exit 0
fi

# Fuzzes one target for its full time; says how many inputs it ran, and on
# a fault the end of its log.
fuzz() {
  local target=$1 exe corpus log status=0 runs
  exe=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
  if [ -z "$exe" ]; then
    echo "$target: not built (run-fuzz.sh build)" >&2
    return 1
  fi
  corpus="$build/corpus/$target"
  log="$build/$target.log"
  mkdir -p "$corpus" "$build/findings"
  local inputs=("$corpus")
  [ -d "$exe.seeds" ] && inputs+=("$exe.seeds")
  "$exe" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" "${inputs[@]}" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "$target: ${runs:-?} executions, FAILED with exit status $status (inputs in $build/findings/)" >&2
    return 1
  fi
  echo "$target: ${runs:-?} executions in ${seconds} s, clean"
}

if [ "$what" != all ]; then
  fuzz "$what"
  exit
fi

# The targets fuzz side by side, as many at a time as there are cores, each
# for its full time.
# shellcheck source=pool.sh
source scripts/pool.sh
mapfile -t all < <(targets)
echo "fuzzing ${all[*]} for ${seconds} s each"
for target in "${all[@]}"; do
  pool_add "$target" fuzz "$target"
done
pool_finish
if [ ${#pool_failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${pool_failed[*]}" >&2
  exit 1
fi
