#!/usr/bin/env bash
# The test command's other builds, one after the other, each logging to its
# own folder: the configuration packagers use (build-package/, which the
# package test packs), the sanitizer build (build-asan/) and the fuzz
# targets (build-fuzz/). The test command runs this at a lower priority
# beside the tests of the normal build, which mostly wait (on windows,
# servers, audio, files and timers) and leave the processors to it.
# The package test waits on the lock build-package/.building; the test
# command takes it and hands it here as file descriptor 9, which is closed
# once the package build is done.
# Usage: run-side-builds.sh   (exit status 1 when any build failed)
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p build-package build-asan build-fuzz
failed=()

# Runs a build with its output in LOG; on failure says so with the log's end.
build() {
  local name=$1 log=$2
  shift 2
  local from=$SECONDS
  if "$@" >"$log" 2>&1; then
    echo "$name built in $((SECONDS - from)) s"
  else
    tail -n 60 "$log"
    echo "$name failed after $((SECONDS - from)) s ($log)"
    failed+=("$name")
  fi
}

build "the build without tests" build-package/build.log scripts/build-without-tests.sh build-package
exec 9>&-
build "the sanitizer build" build-asan/build.log scripts/run-sanitized-tests.sh build
build "the fuzz targets" build-fuzz/build.log scripts/run-fuzz.sh build
[ ${#failed[@]} -eq 0 ]
