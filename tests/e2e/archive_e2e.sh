#!/usr/bin/env bash
# The pass archive with the real program under Xvfb: a typed pass is in the
# archive by itself even when the program is killed hard, the next run lists
# it in "Kestivo Passes" and plots it in "Kestivo History", and SIGTERM
# archives the last edit on the way out.
# Usage: archive_e2e.sh PATH/TO/kestivo
set -euo pipefail
kestivo=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

e2e_begin
work=$E2E_WORK
cp "$kestivo" "$work/kestivo"
archive=$XDG_DATA_HOME/kestivo/archive.sqlite

# The texts of the archived passes, oldest first, one line each (CR LF shown
# as "|").
passes() {
    sqlite3 "$archive" "SELECT replace(text, char(13, 10), '|') FROM passes ORDER BY id;" \
        2>/dev/null
}
archived_is() {
    [ "$(passes)" = "$1" ]
}

e2e_launch "$work/kestivo"
pid=$E2E_LAST_PID
wid=$(e2e_wait_window "Kestivo (Pelmar)")
cat >"$work/pass.txt" <<'PASS'
RU2VEZ
M2 1A2 3F4
S1 80 40 C0 FF
PASS
e2e_type_file "$wid" "$work/pass.txt"
e2e_type "$wid" "S2 A8 21 54 D5"
expected="RU2VEZ|M2 1A2 3F4|S1 80 40 C0 FF|S2 A8 21 54 D5"

# Archived by itself, within the 2 s after typing stopped (the wait allows
# for a loaded machine); then the program is killed without warning.
e2e_wait_until 15 archived_is "$expected" ||
    e2e_fail "the typed pass is not archived: '$(passes)'"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
archived_is "$expected" || e2e_fail "the archive changed at the kill: '$(passes)'"
[ "$(sqlite3 "$archive" "SELECT source, s1_count, satellite FROM passes;")" = \
    "typed|1|RU2VEZ (VEVID-E MOTHER)" ] || e2e_fail "pass row: $(sqlite3 "$archive" 'SELECT * FROM passes;')"

# The next run lists and plots it. The menus have no access keys: File is
# opened with the mouse and its items are walked with the arrow keys.
e2e_launch "$work/kestivo"
pid=$E2E_LAST_PID
wid=$(e2e_wait_window "Kestivo (Pelmar)")
window_shown() {
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1
}
# Opens the File menu item DOWNS places from the top and waits for the window
# NAME. The keys go to the menu once it shows; on a busy machine a click may
# be lost, and then the menu is closed and tried again.
windows_before=0
menu_open() { [ "$(e2e_visible_windows "$pid")" -gt "$windows_before" ]; }
open_file_item() {
    local name=$1 downs=$2
    for _ in 1 2 3 4 5; do
        xdotool windowraise "$wid"
        windows_before=$(e2e_visible_windows "$pid")
        xdotool mousemove --window "$wid" 15 10 click 1
        if ! e2e_wait_until 5 menu_open; then
            xdotool key Escape
            continue
        fi
        for _ in $(seq 1 "$downs"); do
            xdotool key Down
        done
        xdotool key Return
        e2e_wait_until 5 window_shown "$name" && return 0
        xdotool key Escape
    done
    e2e_fail "the File menu did not open '$name'"
}
# New Pass, Open Pass..., Save Pass As..., Export Values..., Open Audio...,
# then Passes... and History...
open_file_item "Kestivo Passes" 6
# Without a window manager the new window may cover the main one.
xdotool windowmove "$(e2e_wait_window "Kestivo Passes")" 0 600
open_file_item "Kestivo History" 7
xdotool windowmove "$(e2e_wait_window "Kestivo History")" 0 600

# SIGTERM archives an edit that the 2 s have not reached yet.
xdotool windowactivate --sync "$wid" 2>/dev/null || true
e2e_type "$wid" "X"
e2e_terminate "$pid"
passes | grep -q "X" || e2e_fail "the last edit was not archived at SIGTERM: '$(passes)'"
echo "archive end-to-end: ok"
