#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kestivo
# need, and only those that are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  # build (ccache keeps objects between the test command's builds, lld links
  # the many test executables quickly)
  cmake ninja-build g++ pkg-config ccache lld
  # window, chart and fonts (Qt Charts needs the OpenGL development files)
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libegl-dev
  fonts-liberation
  # the pass archive: SQLite and PostgreSQL drivers, a PostgreSQL server for
  # the tests, the sqlite3 shell for the README's example queries
  libqt6sql6-sqlite libqt6sql6-psql postgresql sqlite3
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # end-to-end run of the real window
  xvfb xauth xdotool x11-utils imagemagick desktop-file-utils
  # live decoding: the real fldigi for its smoke test, run in a network
  # namespace of its own (ip from iproute2 brings up its loopback)
  fldigi iproute2
  # the Debian package and its checks (man-db lints the manual pages)
  dpkg-dev appstream man-db
  valgrind
  # the audio CW decoder (liquid-dsp filters, FFTW spectra, libsndfile
  # recordings); ebook2cw keys and sox degrades the test recordings
  libliquid-dev libfftw3-dev libsndfile1-dev ebook2cw sox
  # fuzzing, and the build that runs the tests under sanitizers
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
