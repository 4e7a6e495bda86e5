#!/usr/bin/env bash
# Runs the window tests under valgrind's memcheck: any invalid read or write,
# use of uninitialised memory, bad free or memory definitely lost fails the
# run. What the system's font and graphics libraries keep for the life of
# the process is left out (valgrind.supp); other leak kinds (still reachable,
# possibly lost) are summed up in the log, not judged.
# Usage: run-valgrind.sh BUILD_DIR          every test, as many at a time as there are cores
#        run-valgrind.sh BUILD_DIR list     the tests' names, one a line
#        run-valgrind.sh BUILD_DIR NAME     one of them (the test command's pool runs them so)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
logs=$build/valgrind

tests=(tests/ui/ui_form1_test tests/ui/ui_panel_test tests/chart/plot_channel_test
    tests/info/info_window_test tests/export/screenshot_export_tests)

if [ "${2:-}" = list ]; then
    for t in "${tests[@]}"; do basename "$t"; done
    exit 0
fi
mkdir -p "$logs"

# Runs one test under memcheck; its verdict goes to $logs/NAME.verdict and
# its exit status says whether it was clean.
check() {
    local exe=$build/$1 name
    name=$(basename "$1")
    local log=$logs/$name.log
    # A test that was not built is a failure, not a clean run.
    if [ ! -x "$exe" ]; then
        echo "valgrind $name: FAILED, $exe is missing" >"$logs/$name.verdict"
        return 1
    fi
    if QT_QPA_PLATFORM=offscreen valgrind --tool=memcheck --error-exitcode=99 \
        --suppressions=scripts/valgrind.supp \
        --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite \
        --track-origins=no --log-file="$log" "$exe" >"$logs/$name.out" 2>&1; then
        # The first process in the log is the test itself; later ones are
        # forked children that exec a converter.
        local main
        main=$(grep -m1 -o '^==[0-9]*==' "$log")
        echo "valgrind $name: clean; $(grep -F "$main" "$log" | grep -o 'definitely lost: .*\|indirectly lost: .*\|possibly lost: .*' | paste -sd ';' -)" >"$logs/$name.verdict"
    else
        {
            echo "valgrind $name: FAILED, see $log"
            grep -A20 -m3 'Invalid\|uninitialised\|Mismatched\|definitely lost in' "$log" || tail -n 30 "$logs/$name.out"
        } >"$logs/$name.verdict"
        return 1
    fi
}

if [ -n "${2:-}" ]; then
    for t in "${tests[@]}"; do
        [ "$(basename "$t")" = "$2" ] || continue
        if check "$t"; then
            cat "$logs/$2.verdict"
            exit 0
        fi
        cat "$logs/$2.verdict" >&2
        exit 1
    done
    echo "run-valgrind.sh: no test $2 (see: run-valgrind.sh $build list)" >&2
    exit 2
fi

# Memcheck runs one thread at a time: the tests run side by side, as many
# as there are cores, and report in their fixed order.
batch=$(nproc)
status=0
for ((first = 0; first < ${#tests[@]}; first += batch)); do
    running=("${tests[@]:first:batch}")
    pids=()
    for t in "${running[@]}"; do
        check "$t" &
        pids+=($!)
    done
    for i in "${!running[@]}"; do
        verdict=$logs/$(basename "${running[$i]}").verdict
        if wait "${pids[$i]}"; then
            cat "$verdict"
        else
            cat "$verdict" >&2
            status=1
        fi
    done
done
exit $status
