#!/usr/bin/env bash
# Following a file with the real program under Xvfb: `kestivo --follow FILE`
# starts before the file exists, a CW decoder's output is written into it
# line by line, and after each line the window's counter or values change;
# after File > Exit the archive holds the pass with source "follow" and the
# arrival time of every record.
# Usage: follow_e2e.sh PATH/TO/kestivo
set -euo pipefail
kestivo=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

e2e_begin
work=$E2E_WORK
cp "$kestivo" "$work/kestivo"
archive=$XDG_DATA_HOME/kestivo/archive.sqlite
rx=$work/rx.txt

e2e_launch "$work/kestivo" --follow "$rx"
pid=$E2E_LAST_PID
wid=$(e2e_wait_window "Kestivo (Pelmar)")
read -r win_h < <(xdotool getwindowgeometry --shell "$wid" | awk -F= '/^HEIGHT/{print $2}')
menu_h=$((win_h - 545))

# A checksum of a client-area rectangle (W H X Y) of the window as shown now.
region() {
    convert "$work/shot.png" -crop "$1x$2+$3+$(($4 + menu_h))" +repage -depth 8 rgb:- | md5sum
}
# The counter Text2 (528, 512, 49 x 19) and the value panel Frame2 (8, 96,
# 649 x 113), as one line.
seen() {
    e2e_screenshot "$wid" "$work/shot.png" &&
        echo "$(region 49 19 528 512) $(region 649 113 8 96)"
}
changed_from() {
    now=$(seen) && [ "$now" != "$1" ]
}

before=$(seen)
start=$before
# One line at a time, as a decoder writes them (the call sign and the
# separator lines are broken by the line maker).
lines=("RU2VEZ M2 1A2 3F4 =" "S1 80 40 C0 FF" "s1 82 41 C4 fe" "S1 84 42 C8 FD")
for line in "${lines[@]}"; do
    printf '%s\n' "$line" >>"$rx"
    e2e_wait_until 15 changed_from "$before" ||
        e2e_fail "the window did not change after '$line'"
    before=$now
done
[ "$(echo "$before" | cut -d' ' -f1)" != "$(echo "$start" | cut -d' ' -f1)" ] ||
    e2e_fail "the counter never changed"

# File > Exit (the last item: Up from the opened menu) archives the pass.
for _ in 1 2 3 4 5; do
    xdotool windowraise "$wid"
    xdotool mousemove --window "$wid" 15 10 click 1
    sleep 0.3
    xdotool key Up Return
    e2e_wait_until 10 bash -c "! kill -0 $pid 2>/dev/null" && break
    xdotool key Escape
done
kill -0 "$pid" 2>/dev/null && e2e_fail "File > Exit did not end the program"
wait "$pid" || e2e_fail "the program ended with status $?"

row=$(sqlite3 "$archive" "SELECT source, m2_count, s1_count FROM passes;")
[ "$row" = "follow|1|3" ] || e2e_fail "pass row '$row'"
live=$(sqlite3 "$archive" "SELECT count(*) FROM records WHERE received_utc IS NOT NULL;")
[ "$live" = 4 ] || e2e_fail "$live of 4 records have an arrival time"

# SIGTERM ends following with the pass complete: the characters that the
# line maker holds back (a trailing "S" may begin a tag) are archived too.
rm -f "$rx"
e2e_launch "$work/kestivo" --follow "$rx"
pid=$E2E_LAST_PID
wid=$(e2e_wait_window "Kestivo (Pelmar)")
printf 'RU2VEZ M2 1A2 3F4 S' >>"$rx"
last_text() {
    sqlite3 "$archive" "SELECT replace(text, char(13, 10), '|') FROM passes ORDER BY id DESC LIMIT 1;"
}
archived_3f4() {
    [ "$(last_text)" = "RU2VEZ |M2 1A2 3F4 " ]
}
e2e_wait_until 15 archived_3f4 || e2e_fail "the followed text is not archived: '$(last_text)'"
kill -TERM "$pid"
wait "$pid" || e2e_fail "SIGTERM: status $?"
[ "$(last_text)" = "RU2VEZ |M2 1A2 3F4 S" ] ||
    e2e_fail "the held-back character is not archived at SIGTERM: '$(last_text)'"
echo "follow end-to-end: ok"
