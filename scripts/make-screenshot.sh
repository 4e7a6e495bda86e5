#!/usr/bin/env bash
# Makes the README's picture of the main window: starts kestivo under Xvfb,
# types the sample pass into the input box and saves the window as
# docs/kestivo.png.
# Usage: scripts/make-screenshot.sh [PATH/TO/kestivo] [PASS FILE] [OUTPUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kestivo=${1:-$root/build/app/kestivo}
pass=${2:-$root/examples/pass.txt}
output=${3:-$root/docs/kestivo.png}
# shellcheck source=../tests/e2e/lib.sh
source "$root/tests/e2e/lib.sh"

[ -x "$kestivo" ] || {
    echo "no kestivo at $kestivo; build it first (./kestivo.sh test or cmake --build build)" >&2
    exit 1
}
e2e_begin
work=$E2E_WORK
# A copy of its own, so no conf.ini beside the build hides the "S" button.
cp "$kestivo" "$work/kestivo"
e2e_launch "$work/kestivo"
wid=$(e2e_wait_window "Kestivo (Pelmar)")
e2e_type_file "$wid" "$pass"
# Back to the top of the input box, so the picture shows the pass's start.
xdotool key ctrl+Home
sleep 0.5
mkdir -p "$(dirname "$output")"
e2e_screenshot "$wid" "$work/shot.png"
# Few colours: a palette PNG keeps the file small.
convert "$work/shot.png" -strip PNG8:"$output" 2>/dev/null || cp "$work/shot.png" "$output"
echo "wrote $output"
