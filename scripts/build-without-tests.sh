#!/usr/bin/env bash
# Configures and builds Kestivo as a packager does: without the tests, so
# without GoogleTest; first with the benchmarks (they build on what they
# share with the tests, without GoogleTest), then without them too, which is
# the configuration the Debian package is packed from. Each configuration
# is told that the libraries it must not need are not there, so a stray
# find_package() of them fails here. With ccache holding the objects of the
# normal build, this costs little more than configuring and linking.
# Usage: build-without-tests.sh [BUILD_DIR]   (build-package when not given)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
mkdir -p "$build"
log=$build/configure-without-tests.log

configure() {
  cmake -S . -B "$build" -G Ninja -DKESTIVO_WERROR="${KESTIVO_WERROR:-OFF}" \
    -DKESTIVO_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "$@" >"$log" 2>&1 || {
    cat "$log" >&2
    echo "configuring without tests failed ($*)" >&2
    return 1
  }
}

configure -DKESTIVO_BUILD_BENCHMARKS=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=OFF
cmake --build "$build" --parallel
configure -DKESTIVO_BUILD_BENCHMARKS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cmake --build "$build" --parallel
if [ -e "$build/CTestTestfile.cmake" ]; then
  echo "$build has tests although they were turned off" >&2
  exit 1
fi
echo "built without tests, with and without benchmarks: $build"
