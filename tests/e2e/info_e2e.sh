#!/usr/bin/env bash
# Starts the real kestivo under Xvfb, clicks "Info" on the menu bar and checks
# that one window named "Info" appears (651 x 300, white, with the picture),
# that a second click leaves it the only one, and that File > Exit then ends
# the program with both windows.
# Usage: info_e2e.sh PATH/TO/kestivo
set -euo pipefail
kestivo=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

e2e_begin
work=$E2E_WORK
# A copy beside no settings file, so a conf.ini of another test cannot
# change the window.
cp "$kestivo" "$work/kestivo"
e2e_launch "$work/kestivo"
pid=$E2E_LAST_PID
wid=$(e2e_wait_window "Kestivo (Pelmar)")

window_size() {
    xdotool getwindowgeometry --shell "$1" |
        awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}'
}
read -r _ win_h < <(window_size "$wid")
menu_h=$((win_h - 545))

# The menu bar's items, found from its screenshot: runs of columns with dark
# text pixels, words apart by more than a few blank columns. Prints the
# centre column of each item.
menu_item_centres() {
    convert "$work/main.png" -crop "665x${menu_h}+0+0" +repage -colorspace gray \
        -threshold 50% -negate -scale '665x1!' -depth 8 txt:- |
        awk -F'[,:() ]+' 'NR > 1 && $4 > 0 { print $1 }' |
        awk 'NR == 1 { start = $1; last = $1; next }
             $1 - last > 6 { print int((start + last) / 2); start = $1 }
             { last = $1 }
             END { if (NR) print int((start + last) / 2) }'
}
# Wait until the window has drawn its menu bar.
has_two_menu_items() {
    e2e_screenshot "$wid" "$work/main.png" && [ "$(menu_item_centres | wc -l)" -eq 2 ]
}
e2e_wait_until 20 has_two_menu_items || e2e_fail "the menu bar does not show File and Info"
mapfile -t items < <(menu_item_centres)
file_x=${items[0]}
info_x=${items[1]}

click_at() {
    xdotool mousemove --window "$wid" "$1" "$2" click 1
}

# Info on the menu bar opens the Info window.
click_at "$info_x" $((menu_h / 2))
info_wid=$(e2e_wait_window "Info")
read -r info_w info_h < <(window_size "$info_wid")
[ "$info_w" -eq 651 ] && [ "$info_h" -eq 300 ] ||
    e2e_fail "Info window is ${info_w} x ${info_h}, expected 651 x 300"

e2e_screenshot "$info_wid" "$work/info.png"
[ "$(e2e_pixel "$work/info.png" 300 100)" = "255,255,255" ] ||
    e2e_fail "Info window background is not white"
# The picture at 336, 0 (300 x 207) is grey: red, green and blue alike.
picture=$(e2e_pixel "$work/info.png" 486 103)
IFS=, read -r r g b <<<"$picture"
[ "$r" = "$g" ] && [ "$g" = "$b" ] || e2e_fail "picture pixel $picture is not grey"

# Info again, then File: the program handles the clicks in order, so once
# the File menu is open the second Info has been handled too, and there must
# still be exactly one Info window.
click_at "$info_x" $((menu_h / 2))

# The program's visible windows: the menu, when open, is one more.
program_windows() { e2e_visible_windows "$pid"; }
menu_open() { [ "$(program_windows)" -gt "$windows_before" ]; }
program_ended() { ! kill -0 "$pid" 2>/dev/null; }

# File > Exit: the last entry of the File menu, picked with Up (which wraps
# to the last entry) and Return once the menu is open. On a busy machine a
# click may still be lost; then try again.
counted=no
for _ in 1 2 3 4 5; do
    windows_before=$(program_windows)
    click_at "$file_x" $((menu_h / 2))
    e2e_wait_until 5 menu_open || continue
    if [ "$counted" = no ]; then
        count=$(xdotool search --onlyvisible --name '^Info$' | wc -l)
        [ "$count" -eq 1 ] || e2e_fail "$count Info windows after a second Info"
        counted=yes
    fi
    xdotool key Up Return
    e2e_wait_until 5 program_ended && break
done
[ "$counted" = yes ] || e2e_fail "the File menu did not open"
program_ended || e2e_fail "File > Exit did not end the program"
if xdotool search --onlyvisible --name '^Info$' >/dev/null 2>&1; then
    e2e_fail "an Info window is still open after File > Exit"
fi
echo "PASS: Info window from the menu bar"
