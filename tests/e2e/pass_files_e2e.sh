#!/usr/bin/env bash
# `kestivo FILE...` with the real program under Xvfb: a file and a folder
# named on the command line are archived as passes of their own with the
# files' times, the last one is in the box, and typing continues it. Names
# that are not UTF-8 (Latin-1 here), named on the command line or found in
# the folder, open their files; a missing one is said with its bytes.
# Usage: pass_files_e2e.sh PATH/TO/kestivo
set -euo pipefail
kestivo=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

e2e_begin
work=$E2E_WORK
archive=$XDG_DATA_HOME/kestivo/archive.sqlite

# An unknown option is refused before any window opens.
status=0
"$kestivo" --no-such-option 2>"$work/err" || status=$?
[ "$status" = 2 ] || e2e_fail "an unknown option ended with $status"
grep -q "unknown option --no-such-option" "$work/err" || e2e_fail "stderr: $(cat "$work/err")"

mkdir "$work/logs" "$work/logs/older"
printf 'RU2VEZ\rM2 1A2 3F4\r' >"$work/single.txt"
printf 'S1 52 C4 2A 30\n' >"$work/logs/b.txt"
printf 'DA2ROV\r\nM2 1A2 40C' >"$work/logs/a.txt"
printf 'not read' >"$work/logs/older/c.txt"
touch -d 2026-03-04T05:06:07Z "$work/single.txt"
touch -d 2026-03-05T00:00:01Z "$work/logs/a.txt"
touch -d 2026-03-06T12:00:00Z "$work/logs/b.txt"
latin1=$'pass-\xe9t\xe9.txt'
printf 'DA2ROV\n' >"$work/$latin1"
printf 'S2 A8 21 54 D5\n' >"$work/logs/"$'0-\xe9.txt'
touch -d 2026-03-04T06:00:00.250Z "$work/$latin1"
touch -d 2026-03-05T00:00:00Z "$work/logs/"$'0-\xe9.txt'

passes() {
    sqlite3 "$archive" \
        "SELECT source, received_utc, replace(text, char(13, 10), '|') FROM passes ORDER BY id;" \
        2>/dev/null
}
expected="file|2026-03-04T05:06:07.000Z|RU2VEZ|M2 1A2 3F4|
file|2026-03-04T06:00:00.250Z|DA2ROV|
file|2026-03-05T00:00:00.000Z|S2 A8 21 54 D5|
file|2026-03-05T00:00:01.000Z|DA2ROV|M2 1A2 40C
file|2026-03-06T12:00:00.000Z|S1 52 C4 2A 30|"
archived_is() {
    [ "$(passes)" = "$1" ]
}

e2e_launch "$kestivo" "$work/single.txt" "$work/$latin1" "$work/logs" "$work/none-"$'\xe9.txt'
pid=$E2E_LAST_PID
wid=$(e2e_wait_window "Kestivo (Pelmar)")
e2e_wait_until 15 archived_is "$expected" || e2e_fail "files not archived: '$(passes)'"

# The last file is in the box with the cursor at its end: typing goes on
# with that pass, and SIGTERM archives it.
e2e_type "$wid" "S1 60 C0 3E 36"
e2e_terminate "$pid"
archived_is "${expected}S1 60 C0 3E 36" || e2e_fail "the last pass was not continued: '$(passes)'"
# The missing file is named on standard error as the shell gave it.
grep -aqF "kestivo: $work/none-"$'\xe9.txt'" could not be opened: no such file" "$E2E_LOG" ||
    e2e_fail "the missing file was not said: $(cat "$E2E_LOG")"
echo "pass files end-to-end: ok"
