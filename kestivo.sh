#!/usr/bin/env bash
# The two commands of the README:
#   ./kestivo.sh run    install what is missing, build, start Kestivo
#   ./kestivo.sh test   install what is missing, build, run every test
# KESTIVO_WERROR=ON turns compiler warnings into errors (CI sets it).
set -euo pipefail
cd "$(dirname "$0")"

action=${1:-run}
case "$action" in
  run | test) ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

# Running needs the build tools, Qt and the fonts; the test command also
# installs what the tests, benchmarks and packaging need.
scripts/install-deps.sh "$action"

# ccache keeps compiled objects between builds, also of other clones (the
# base folder makes their paths relative, and the compiler's working folder
# is left out of the hash). The test command builds four times (normal,
# without tests, sanitizers, fuzzers); with the cache warm it spends minutes less. CMake
# reads the launcher from the environment for every new build folder.
# Qt Test also writes each test's build and source folders into its compile
# command (for QFINDTESTDATA, which no test here uses); the cache leaves them
# out of its key, or no clone could reuse another's test objects.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  export CCACHE_IGNOREOPTIONS="-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
fi

# Each step of the test command says how long it took, so a slow step shows.
step() {
  local from=$SECONDS
  "$@"
  echo "== $* took $((SECONDS - from)) s (so far: ${SECONDS} s)"
}

build=build
if [ "$action" = run ]; then
  # Without GoogleTest and Google Benchmark (not installed for running) a new
  # build folder leaves the tests and benchmarks out; one the test command
  # made keeps them. Only the window and its converter are built.
  options=()
  [ -f "$build/CMakeCache.txt" ] || options=(-DKESTIVO_BUILD_TESTS=OFF -DKESTIVO_BUILD_BENCHMARKS=OFF)
  cmake -S . -B "$build" -G Ninja -DKESTIVO_WERROR="${KESTIVO_WERROR:-OFF}" "${options[@]}" >/dev/null
  cmake --build "$build" --parallel --target kestivo kestivo-convert
  exec "$build/app/kestivo"
fi
cmake -S . -B "$build" -G Ninja -DKESTIVO_WERROR="${KESTIVO_WERROR:-OFF}" \
  -DKESTIVO_BUILD_TESTS=ON -DKESTIVO_BUILD_BENCHMARKS=ON >/dev/null

step cmake --build "$build" --parallel

# The unit tests run first, on a machine of their own: they are the set a
# developer runs after every change, and their time (CTest's label summary)
# should show what they cost, not what the builds beside the other tests cost.
step ctest --test-dir "$build" --output-on-failure --parallel 2 --label-regex '^unit$'

# The other builds (without tests as packagers build, with sanitizers, the
# fuzz targets) run beside the other tests of the normal build, at a lower
# priority: those tests mostly wait (on windows, servers, audio, files and
# timers) and leave the processors to them, and a test that needs a
# processor gets it first. Their output goes to build/side-builds.log and the
# build folders' build.log. The package test packs build-package/: it waits
# on the lock taken here, which the side builds hold until that build is
# done (handed on as file descriptor 9, then closed here).
mkdir -p build-package
exec 9>build-package/.building
flock 9
# In a session of its own, so that the whole build stops with the command.
setsid nice -n 10 scripts/run-side-builds.sh >"$build/side-builds.log" 2>&1 &
side_builds=$!
exec 9>&-
trap 'kill -- -"$side_builds" 2>/dev/null || true' EXIT
side_builds_ready() {
  local status=0
  wait "$side_builds" || status=$?
  cat "$build/side-builds.log"
  [ "$status" -eq 0 ] || echo "a build beside the tests failed ($build/side-builds.log)" >&2
  return "$status"
}

step ctest --test-dir "$build" --output-on-failure --parallel 2 --label-exclude '^unit$'
step side_builds_ready
step scripts/run-memory-checks.sh "$build"
step scripts/run-sanitized-tests.sh test
