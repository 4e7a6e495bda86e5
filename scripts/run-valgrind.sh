#!/usr/bin/env bash
# Runs the window tests under valgrind's memcheck: any invalid read or write,
# use of uninitialised memory or bad free fails the run. Leaks are summed up
# in the log, not judged: the system's font and graphics libraries keep
# memory for the life of the process.
# Usage: run-valgrind.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
logs=$build/valgrind
mkdir -p "$logs"

status=0
for t in tests/ui/ui_form1_test tests/ui/ui_panel_test tests/chart/plot_channel_test \
    tests/info/info_window_test tests/export/screenshot_export_tests; do
    exe=$build/$t
    name=$(basename "$t")
    # A test that was not built is a failure, not a clean run.
    if [ ! -x "$exe" ]; then
        echo "valgrind $name: FAILED, $exe is missing" >&2
        status=1
        continue
    fi
    log=$logs/$name.log
    if QT_QPA_PLATFORM=offscreen valgrind --tool=memcheck --error-exitcode=99 \
        --suppressions=scripts/valgrind.supp \
        --leak-check=summary --track-origins=no --log-file="$log" "$exe" >"$logs/$name.out" 2>&1; then
        # The first process in the log is the test itself; later ones are
        # forked children that exec a converter.
        main=$(grep -m1 -o '^==[0-9]*==' "$log")
        echo "valgrind $name: clean; $(grep -F "$main" "$log" | grep -o 'definitely lost: .*\|indirectly lost: .*\|possibly lost: .*' | paste -sd ';' -)"
    else
        echo "valgrind $name: FAILED, see $log" >&2
        grep -A20 -m3 'Invalid\|uninitialised\|Mismatched' "$log" >&2 || tail -n 30 "$logs/$name.out" >&2
        status=1
    fi
done
exit $status
