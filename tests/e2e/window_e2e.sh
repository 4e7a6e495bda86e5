#!/usr/bin/env bash
# Starts the real kestivo under Xvfb, types a pass into the input box and
# checks the window's screenshot: its size and the highlighted value box of
# "GPS Data Y".
# Usage: window_e2e.sh PATH/TO/kestivo
set -euo pipefail
kestivo=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

e2e_begin
work=$E2E_WORK
# A copy beside no settings file, so a conf.ini of another test cannot hide
# anything here.
cp "$kestivo" "$work/kestivo"
e2e_launch "$work/kestivo"
wid=$(e2e_wait_window "Kestivo (Pelmar)")

# Client area 665 x 545 below the menu bar; the X window is the Qt window.
read -r win_w win_h < <(xdotool getwindowgeometry --shell "$wid" |
    awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}')
[ "$win_w" -eq 665 ] || e2e_fail "window width $win_w, expected 665"
menu_h=$((win_h - 545))
if [ "$menu_h" -lt 10 ] || [ "$menu_h" -gt 40 ]; then
    e2e_fail "window height $win_h leaves no menu bar above a 545 pixel client area"
fi

cat >"$work/pass.txt" <<'PASS'
RU2VEZ
M2 1A2 3F4
S1 80 40 C0 FF
s1 82 41 C4 fe
S1 84 42 C8 FD
PASS
e2e_type_file "$wid" "$work/pass.txt"

# Box 5 (GPS Data Y) sits in Frame2 (8, 96) at (568, 40), 41 x 19: its
# inside, away from border and text, must show the highlight.
box_x=$((8 + 568 + 30))
box_y=$((menu_h + 96 + 40 + 9))
check_highlight() {
    e2e_screenshot "$wid" "$work/shot.png" &&
        [ "$(e2e_pixel "$work/shot.png" "$box_x" "$box_y")" = "255,255,192" ]
}
e2e_wait_until 10 check_highlight ||
    e2e_fail "box 5 at $box_x,$box_y is $(e2e_pixel "$work/shot.png" "$box_x" "$box_y")"

read -r shot_w shot_h < <(e2e_size "$work/shot.png")
[ "$shot_w" -eq 665 ] && [ "$shot_h" -eq "$win_h" ] ||
    e2e_fail "screenshot is ${shot_w}x${shot_h}, window ${win_w}x${win_h}"

# Box 4 (GPS Data X) right above it is white, the window background button face.
[ "$(e2e_pixel "$work/shot.png" "$box_x" "$((box_y - 16))")" = "255,255,255" ] ||
    e2e_fail "box 4 is not white"
[ "$(e2e_pixel "$work/shot.png" 660 "$((menu_h + 540))")" = "240,240,240" ] ||
    e2e_fail "client area background is not the button face"
echo "window end-to-end: ok (${win_w}x${win_h}, menu bar ${menu_h})"
