#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
# KESTIVO_FUZZ_SECONDS sets the time per target (default 60).
#
# Every target named fuzz_* in the build is a fuzzer (see kestivo_add_fuzzer
# in tests/fuzz/CMakeLists.txt); its seeds sit in fuzz_<name>.seeds beside it.
# The corpus grows in build-fuzz/corpus/<target>, and an input that makes a
# target fail is kept in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
# On CI (CI=true) a missing clang is an error: a skipped fuzz run would
# look like a clean one.
if ! command -v clang++ >/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "clang++ not found: cannot fuzz (CI=true)" >&2
    exit 1
  fi
  echo "clang++ not found: fuzzing skipped"
  exit 0
fi

seconds=${KESTIVO_FUZZ_SECONDS:-60}
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
  -DKESTIVO_FUZZ=ON -DKESTIVO_GUI=OFF -DKESTIVO_BUILD_BENCHMARKS=OFF \
  -DKESTIVO_WERROR="${KESTIVO_WERROR:-OFF}" >/dev/null

mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): phony$/\1/p')
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets found" >&2
  exit 1
fi
cmake --build "$build" --target "${targets[@]}"

mkdir -p "$build/findings"
# The targets fuzz side by side, as many at a time as there are cores, each
# for its full time.
batch=$(nproc)
failed=()
for ((first = 0; first < ${#targets[@]}; first += batch)); do
  running=("${targets[@]:first:batch}")
  pids=()
  for target in "${running[@]}"; do
    exe=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    inputs=("$corpus")
    [ -d "$exe.seeds" ] && inputs+=("$exe.seeds")
    echo "fuzzing $target for ${seconds}s"
    "$exe" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/findings/$target-" "${inputs[@]}" >"$build/$target.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!running[@]}"; do
    target=${running[$i]}
    log="$build/$target.log"
    status=0
    wait "${pids[$i]}" || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "$target: ${runs:-?} executions, exit status $status"
    if [ "$status" -ne 0 ]; then
      tail -n 40 "$log" >&2
      failed+=("$target")
    fi
  done
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
