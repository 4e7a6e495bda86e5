#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what an operator
# gets there: the three programs, the desktop entry and the theme icon; the
# installed kestivo-decode decodes the sample pass, and the installed window
# finds conf.ini and its converter beside itself.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/kestivo bin/kestivo-decode bin/kestivo-convert; do
    [ -x "$prefix/$f" ] || fail "$f is not installed"
done
desktop=$prefix/share/applications/kestivo.desktop
[ -f "$desktop" ] || fail "no desktop entry"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry does not validate"
fi
grep -qx 'Exec=kestivo' "$desktop" || fail "desktop entry does not start kestivo"
icon=$prefix/share/icons/hicolor/64x64/apps/kestivo.png
[ -f "$icon" ] || fail "no icon"
[ "$(identify -format '%w %h' "$icon")" = "64 64" ] || fail "icon is not 64 x 64"

csv=$("$prefix/bin/kestivo-decode" --csv "$source_dir/examples/pass.txt")
[ "$(head -n 1 <<<"$csv")" = "tag,record,field0,field1,field2,field3" ] ||
    fail "kestivo-decode printed no CSV header"
[ "$(wc -l <<<"$csv")" -gt 10 ] || fail "kestivo-decode printed too few records"

"$source_dir/tests/e2e/screenshot_e2e.sh" --in-place "$prefix/bin/kestivo"
[ ! -e "$prefix/bin/conf.ini" ] || fail "conf.ini left behind"
echo "PASS: install into $prefix"
