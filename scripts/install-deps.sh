#!/usr/bin/env bash
# Installs the Debian packages Kestivo needs, and only those that are missing.
# Uses sudo when not run as root.
#   install-deps.sh run    what building and running the program needs
#   install-deps.sh test   that and what the tests, benchmarks, packaging
#                          and their checks need (the default: CI's set)
set -euo pipefail

set_name=${1:-test}
case "$set_name" in
  run | test) ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

run_packages=(
  # build (ccache keeps objects between builds, lld links quickly)
  cmake ninja-build g++ pkg-config ccache lld
  # window, chart and fonts (Qt Charts needs the OpenGL development files)
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libegl-dev
  fonts-liberation
  # the pass archive: the SQLite driver of the default archive file, the
  # PostgreSQL driver of a shared one
  libqt6sql6-sqlite libqt6sql6-psql
  # the audio CW decoder (liquid-dsp, FFTW), recordings read and written by
  # libsndfile (kestivo-decode --audio, File > Open Audio, the FLAC recordings
  # of the passes heard), the Receiver window's waterfall (FFTW), and
  # listening to a sound card (Qt Multimedia talks to PulseAudio)
  libliquid-dev libfftw3-dev libsndfile1-dev qt6-multimedia-dev
)

test_packages=(
  # a PostgreSQL server for the archive tests, the sqlite3 shell for the
  # end-to-end tests and the README's example queries
  postgresql sqlite3
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # CW audio: kestivo-cwgen writes and reads sound files with libsndfile; the
  # CW accuracy table keys passes with ebook2cw too and runs the peers
  # multimon-ng (fed by sox) and fldigi (driven by curl and xdotool); GNU
  # time measures the decoder's peak memory
  libsndfile1-dev sox ebook2cw multimon-ng curl time
  # a throwaway sound server for the tests of listening (a null sink that
  # paplay plays passes into)
  pulseaudio pulseaudio-utils
  # end-to-end run of the real window
  xvfb xauth xdotool x11-utils imagemagick desktop-file-utils
  # live decoding: the real fldigi for its smoke test, run in a network
  # namespace of its own (ip from iproute2 brings up its loopback)
  fldigi iproute2
  # the Debian package and its checks (man-db lints the manual pages,
  # lintian the package)
  dpkg-dev appstream man-db lintian
  valgrind
  # the audio CW decoder (liquid-dsp filters, FFTW spectra, libsndfile
  # recordings); ebook2cw keys and sox degrades the test recordings
  libliquid-dev libfftw3-dev libsndfile1-dev ebook2cw sox
  # fuzzing, and the build that runs the tests under sanitizers
  clang libclang-rt-14-dev
)

packages=("${run_packages[@]}")
if [ "$set_name" = test ]; then
  packages+=("${test_packages[@]}")
fi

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
