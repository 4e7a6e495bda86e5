#!/usr/bin/env bash
# The end of the real program when the archive cannot take the last pass,
# under Xvfb: nothing typed is lost and the end never hangs.
#   - the SQLite archive locked by another program: SIGTERM ends the program
#     within a few seconds, and the pass is a file in unarchived/;
#   - SIGHUP (a closed terminal or session) archives the pass like SIGTERM;
#   - the X server goes away (the program is ended without its event loop):
#     the pass is a file in unarchived/;
#   - a file size limit below the pass: the program is not killed, and since
#     the pass cannot be kept as a file either, a message box says so before
#     the window closes.
# Usage: archive_exit_e2e.sh PATH/TO/kestivo
set -euo pipefail
kestivo=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

e2e_begin
work=$E2E_WORK
cp "$kestivo" "$work/kestivo"
archive=$XDG_DATA_HOME/kestivo/archive.sqlite
aside=$XDG_DATA_HOME/kestivo/unarchived
mkdir -p "$(dirname "$archive")"

passes() {
    sqlite3 "$archive" "SELECT replace(text, char(13, 10), '|') FROM passes ORDER BY id;" \
        2>/dev/null
}
# The texts kept aside, one file a line (CR LF shown as "|").
kept() {
    local f
    for f in "$aside"/*.txt; do
        [ -e "$f" ] || continue
        sed -z 's/\r\n/|/g' "$f"
        echo
    done
}
ended() { ! kill -0 "$1" 2>/dev/null; }

# Another program holds the archive's write lock, through a pipe that keeps
# its sqlite3 shell open. Its table is never committed: a table of another
# program in a file without Kestivo's layout would make the file another
# program's database, which Kestivo refuses.
lock_archive() {
    mkfifo "$work/lock"
    sqlite3 "$archive" <"$work/lock" >/dev/null 2>&1 &
    E2E_PIDS+=("$!")
    exec 7>"$work/lock"
    echo "BEGIN EXCLUSIVE; CREATE TABLE held (x); INSERT INTO held VALUES (1);" >&7
}
unlock_archive() {
    echo "ROLLBACK;" >&7
    exec 7>&-
    rm -f "$work/lock"
}

# ---- a locked archive and SIGTERM
lock_archive
e2e_launch "$work/kestivo"
pid=$E2E_LAST_PID
wid=$(e2e_wait_window "Kestivo (Pelmar)")
e2e_type "$wid" "DA2ROV S1 52 C4 2A 30"
start=$(date +%s%N)
kill -TERM "$pid"
e2e_wait_until 30 ended "$pid" || e2e_fail "SIGTERM did not end the program"
took=$((($(date +%s%N) - start) / 1000000))
wait "$pid" && status=0 || status=$?
[ "$status" -eq 0 ] || e2e_fail "the program ended with status $status"
# About 5 s at most; the margin is for a loaded machine.
[ "$took" -lt 9000 ] || e2e_fail "the end took $took ms"
[ "$(kept)" = "DA2ROV S1 52 C4 2A 30" ] || e2e_fail "not kept aside: '$(kept)'"
grep -q "could not be archived; saved in $aside" "$E2E_LOG" ||
    e2e_fail "the end was not said: $(cat "$E2E_LOG")"
unlock_archive
rm -rf "$aside"

# ---- SIGHUP archives like SIGTERM
e2e_launch "$work/kestivo"
pid=$E2E_LAST_PID
wid=$(e2e_wait_window "Kestivo (Pelmar)")
e2e_type "$wid" "RU2VEZ M2 1A2 3F4"
# As below: the last keystrokes must have been typed before the signal, or
# the pass is archived as far as it was typed (on a loaded machine).
sleep 1
kill -HUP "$pid"
e2e_wait_until 30 ended "$pid" || e2e_fail "SIGHUP did not end the program"
wait "$pid" && status=0 || status=$?
[ "$status" -eq 0 ] || e2e_fail "the program ended with status $status at SIGHUP"
passes | grep -qx "RU2VEZ M2 1A2 3F4" || e2e_fail "not archived at SIGHUP: '$(passes)'"

# ---- the X server goes away
lock_archive
e2e_launch "$work/kestivo"
pid=$E2E_LAST_PID
wid=$(e2e_wait_window "Kestivo (Pelmar)")
e2e_type "$wid" "M6 0A1 3F2 2"
# The keystrokes must have reached the program before its display goes: a key
# still in the connection when the X server dies was never typed. With the
# archive locked nothing outside shows the last one arriving, so give the
# program a moment.
sleep 1
kill "$E2E_XVFB_PID"
wait "$E2E_XVFB_PID" 2>/dev/null || true
E2E_XVFB_PID=
e2e_wait_until 30 ended "$pid" || e2e_fail "the program outlived its display"
[ "$(kept)" = "M6 0A1 3F2 2" ] || e2e_fail "not kept aside when the display went: '$(kept)'"
unlock_archive
rm -rf "$aside"

# ---- a file size limit below the pass
e2e_start_xvfb
head -c 300000 /dev/zero | tr '\0' 'A' | fold -w 100 >"$work/big.txt"
e2e_launch bash -c 'ulimit -f 200; exec "$0" "$@"' "$work/kestivo" "$work/big.txt"
pid=$E2E_LAST_PID
wid=$(e2e_wait_window "Kestivo (Pelmar)")
kill -TERM "$pid"
box=$(e2e_wait_window "Kestivo" 30) || e2e_fail "no message box said the loss"
kill -0 "$pid" || e2e_fail "the program ended before saying the loss"
# The box's default button is OK.
xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
xdotool key Return
e2e_wait_until 30 ended "$pid" || e2e_fail "the program did not end after the message"
wait "$pid" && status=0 || status=$?
[ "$status" -eq 0 ] || e2e_fail "the program ended with status $status under a file size limit"
grep -q "not even saved in $aside" "$E2E_LOG" || e2e_fail "the loss was not said: $(cat "$E2E_LOG")"
echo "archive exit end-to-end: ok"
