#!/usr/bin/env bash
# Starts the real kestivo under Xvfb with a conf.ini beside it that sends the
# screenshots into a folder with a space and capitals in its name, clicks the
# "S" button and checks that the converter beside the program (no nconvert
# on the PATH) leaves a 660 x 428 PNG of at most 256 colours with transparent
# pixels there, and deletes the bitmap.
# Usage: screenshot_e2e.sh PATH/TO/kestivo PATH/TO/kestivo-convert
#        screenshot_e2e.sh --in-place PATH/TO/kestivo
# --in-place runs the program where it lies (an installed one, whose
# converter must be beside it) and removes the conf.ini it writes there.
set -euo pipefail
in_place=
if [ "$1" = --in-place ]; then
    in_place=$(cd "$(dirname "$2")" && pwd)
    kestivo=$in_place/kestivo
else
    kestivo=$1
    converter=$2
fi
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

e2e_begin
work=$E2E_WORK

# The program and its converter in a folder of their own, with the settings
# file beside them; the build tree stays untouched.
mkdir -p "$work/nobin" "$work/My Shots"
if [ -n "$in_place" ]; then
    app=$in_place
    [ ! -e "$app/conf.ini" ] || e2e_fail "$app already holds a conf.ini"
    E2E_REMOVE+=("$app/conf.ini")
else
    app=$work/app
    mkdir -p "$app"
    cp "$kestivo" "$app/kestivo"
    cp "$converter" "$app/kestivo-convert"
fi
printf '# screenshots\r\nimage_path = %s/My Shots/\r\nScreenshot = Yes\r\n' "$work" \
    >"$app/conf.ini"

cd "$work"
e2e_launch env PATH="$work/nobin" "$app/kestivo"
wid=$(e2e_wait_window "Kestivo (Pelmar)")

read -r win_h < <(xdotool getwindowgeometry --shell "$wid" | awk -F= '/^HEIGHT/{print $2}')
menu_h=$((win_h - 545))

# Command1 lies at 8, 512 (33 x 17) in the client area below the menu bar.
# Wait until the window has drawn its bottom row before clicking.
drawn() {
    e2e_screenshot "$wid" "$work/main.png" &&
        [ "$(e2e_pixel "$work/main.png" 24 $((menu_h + 520)))" != "0,0,0" ]
}
e2e_wait_until 20 drawn || e2e_fail "the window was not drawn"
xdotool mousemove --window "$wid" 24 $((menu_h + 520)) click 1

png_made() { compgen -G "$work/My Shots/vevid_e_*.png" >/dev/null; }
e2e_wait_until 30 png_made || e2e_fail "no PNG in '$work/My Shots': $(ls -A "$work/My Shots")"
png=$(compgen -G "$work/My Shots/vevid_e_*.png" | head -n 1)
name=$(basename "$png")
[[ $name =~ ^vevid_e_[0-9]{8}\.png$ ]] || e2e_fail "unexpected name $name"

# The converter deletes the bitmap once the PNG is written.
bitmap_gone() { ! compgen -G "$work/My Shots/*.bmp" >/dev/null; }
e2e_wait_until 10 bitmap_gone || e2e_fail "the bitmap is still there"

[ "$(e2e_size "$png")" = "660 428" ] || e2e_fail "PNG is $(e2e_size "$png"), expected 660 428"
colours=$(identify -format '%k' "$png")
[ "$colours" -le 256 ] || e2e_fail "PNG has $colours colours"
# The button-face grey of the window's background is transparent.
min_alpha=$(convert "$png" -alpha extract -format '%[fx:minima]' info:)
[ "$min_alpha" = "0" ] || e2e_fail "no transparent pixel in the PNG"
[ -n "$in_place" ] || [ -z "$(ls -A "$app" | grep -v -x -e kestivo -e kestivo-convert -e conf.ini)" ] ||
    e2e_fail "files beside the program: $(ls -A "$app")"
[ -z "${KESTIVO_E2E_KEEP:-}" ] || cp "$png" "$KESTIVO_E2E_KEEP"
echo "PASS: screenshot button saves a converted PNG where conf.ini says"
