#!/usr/bin/env bash
# Time from the start of kestivo to its first shown window, measured from
# outside under Xvfb: launch, then poll until xdotool finds the window.
# Usage: bench/ui/startup-time.sh [PATH/TO/kestivo] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kestivo=${1:-$here/../../build/app/kestivo}
runs=${2:-5}
# shellcheck source=../../tests/e2e/lib.sh
source "$here/../../tests/e2e/lib.sh"

e2e_start_xvfb
for run in $(seq 1 "$runs"); do
    start=$(date +%s%N)
    e2e_launch "$kestivo"
    until xdotool search --onlyvisible --name '^Kestivo \(Pelmar\)$' >/dev/null 2>&1; do
        sleep 0.005
    done
    end=$(date +%s%N)
    echo "run $run: $(((end - start) / 1000000)) ms to the first shown window"
    kill "$E2E_LAST_PID"
    wait "$E2E_LAST_PID" 2>/dev/null || true
    E2E_PIDS=()
done
