#!/usr/bin/env bash
# Builds the whole project a second time with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the unit, window and system tests in it (the
# end-to-end and install tests run the same code under Xvfb and dpkg, slower,
# and run in the normal build).
# Usage: run-sanitized-tests.sh [build|test]   (both steps when not given)
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-all}
build=build-asan

if [ "$what" != test ]; then
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  # clang compiles this unoptimised build in about two thirds of gcc's time
  # (the normal build is gcc's), and its checks see the code with a second
  # compiler's eyes. Line tables are all a sanitizer report needs. The
  # libraries are compiled as one file each (a unity build: their names in
  # anonymous namespaces must differ from file to file); the tests are not.
  # The CW decoder alone is optimised (-O1, checks included): unoptimised,
  # its search is most of the time of every test that decodes audio.
  compiler=()
  if command -v clang++ >/dev/null; then
    compiler=(-DCMAKE_CXX_COMPILER=clang++)
  fi
  cmake -S . -B "$build" -G Ninja "${compiler[@]}" \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DCMAKE_UNITY_BUILD=ON \
    -DKESTIVO_WERROR="${KESTIVO_WERROR:-OFF}" \
    -DKESTIVO_BUILD_BENCHMARKS=OFF \
    -DKESTIVO_OPTIMISED_DECODER=ON \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  cmake --build "$build" --parallel
fi

if [ "$what" != build ]; then
  # Leaks inside the system's font and graphics libraries are not ours.
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export ASAN_OPTIONS="detect_leaks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  labels='^(unit|window|system)$'
  # The sound card tests play their passes through a PulseAudio server in
  # real time, a minute of waiting on audio: they run on their own beside
  # the others, which keep both processors busy meanwhile.
  realtime='^(live_audio_source_tests|ui_audio_input_dialog_test)$'
  log=$build/realtime-tests.log
  ctest --test-dir "$build" --output-on-failure -L "$labels" -R "$realtime" >"$log" 2>&1 &
  beside=$!
  status=0
  ctest --test-dir "$build" --output-on-failure --parallel 2 -L "$labels" -E "$realtime" || status=1
  wait "$beside" || status=1
  cat "$log"
  exit "$status"
fi
