#!/usr/bin/env bash
# Builds the Debian package from the build tree as it stands (CPack packs,
# it does not compile) and checks what a user would install: the files and
# nothing else under /usr, the Depends: line dpkg-shlibdeps found, the
# desktop entry, the AppStream file, the changelog, the manual pages and the
# theme icons, and runs lintian on it.
# The package is unpacked into a scratch root; its kestivo-decode decodes the
# sample pass as the built one does, and its desktop entry's command opens
# the window.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
# BUILD_DIR is a build without tests, as packagers configure it
# (scripts/build-without-tests.sh makes one; the test command does).
# shellcheck source-path=SCRIPTDIR
set -euo pipefail
if [ ! -f "$1/CPackConfig.cmake" ]; then
    echo "FAIL: no build without tests in $1: make it with scripts/build-without-tests.sh $1" >&2
    exit 1
fi
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
if grep -q '^KESTIVO_BUILD_TESTS:BOOL=ON' "$build/CMakeCache.txt"; then
    echo "FAIL: $build builds the tests; the package is packed from a build without them" >&2
    exit 1
fi
# The test command builds this tree beside the other tests and holds this
# lock until it is done.
if [ -e "$build/.building" ] && ! flock -s -w 160 "$build/.building" true; then
    echo "FAIL: the build without tests in $build did not finish" >&2
    exit 1
fi
# Up to date with the sources (a no-op after the test command's build).
cmake --build "$build" >/dev/null
# shellcheck source=../e2e/lib.sh
source "$source_dir/tests/e2e/lib.sh"
e2e_begin
work=$E2E_WORK

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# --- the package --------------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$work"/out/kestivo_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "expected one kestivo_*.deb, got: ${debs[*]}"
fi
deb=${debs[0]}
field() { dpkg-deb --field "$deb" "$1"; }

[ "$(field Package)" = kestivo ] || fail "package name is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "architecture is '$(field Architecture)'"
# The version the programs print is the package's upstream version.
version=$(field Version)
program_version=$("$build/tools/decode/kestivo-decode" --version)
[ "kestivo-decode ${version%-*}" = "$program_version" ] ||
    fail "package version $version, the program says '$program_version'"

# --- Depends: the libraries the programs link, nothing for building -------
depends=$(field Depends)
echo "Depends: $depends"
# One package name a line: alternatives ("a | b") count each, versions go.
mapfile -t names < <(tr ',|' '\n' <<<"$depends" | sed 's/(.*)//; s/^ *//; s/ *$//' | grep -v '^$')
has() {
    local n
    for n in "${names[@]}"; do
        [ "$n" = "$1" ] && return 0
    done
    return 1
}
for need in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6charts6 libqt6sql6 libqt6sql6-sqlite fonts-liberation; do
    has "$need" || fail "Depends lacks $need"
done
for n in "${names[@]}"; do
    case $n in
        *-dev | libgtest* | libgmock* | libbenchmark* | libqt6test6 | cmake | ninja-build | g++* | \
            clang* | valgrind | xvfb | xdotool | imagemagick*)
            fail "Depends names $n, which only building or testing needs"
            ;;
    esac
done

# --- contents: what is there, and nothing outside it -----------------------
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' >"$work/contents"
for f in /usr/bin/kestivo /usr/bin/kestivo-decode /usr/bin/kestivo-convert \
    /usr/share/applications/kestivo.desktop \
    /usr/share/icons/hicolor/64x64/apps/kestivo.png \
    /usr/share/icons/hicolor/128x128/apps/kestivo.png \
    /usr/share/icons/hicolor/256x256/apps/kestivo.png \
    /usr/share/metainfo/org.example.kestivo.metainfo.xml \
    /usr/share/man/man1/kestivo.1.gz /usr/share/man/man1/kestivo-decode.1.gz \
    /usr/share/man/man1/kestivo-convert.1.gz /usr/share/doc/kestivo/copyright \
    /usr/share/doc/kestivo/changelog.Debian.gz; do
    grep -qxF "$f" "$work/contents" || fail "the package lacks $f"
done
strays=$(grep -v -E '^(/|/usr|/usr/bin(/.*)?|/usr/share|/usr/share/(applications|icons|metainfo|man)(/.*)?|/usr/share/doc|/usr/share/doc/kestivo(/.*)?|/usr/share/lintian(/overrides(/kestivo)?)?)$' \
    "$work/contents" || true)
[ -z "$strays" ] || fail "the package holds more than the programs and their desktop files: $strays"

# --- lintian: Debian's own checks, errors and warnings fail -------------
# The informational tags (-I) are printed for whoever reads the log.
lintian -I --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian found errors or warnings: $(grep -E '^[EW]: ' "$work/lintian.log" || cat "$work/lintian.log")"
if grep -qE '^[EW]: ' "$work/lintian.log"; then
    fail "lintian found errors or warnings: $(grep -E '^[EW]: ' "$work/lintian.log")"
fi
echo "lintian: $(grep -cE '^[IP]: ' "$work/lintian.log" || true) informational tags"
grep -E '^[IP]: ' "$work/lintian.log" || true

# --- unpacked into a scratch root ----------------------------------------
root=$work/root
dpkg-deb --extract "$deb" "$root"
usr=$root/usr

for p in kestivo kestivo-decode kestivo-convert; do
    [ -x "$usr/bin/$p" ] || fail "/usr/bin/$p is not executable"
done
"$usr/bin/kestivo-convert" --version | grep -qxF "kestivo-convert ${version%-*}" ||
    fail "kestivo-convert --version does not print ${version%-*}"
for form in --csv --json ""; do
    # shellcheck disable=SC2086 # an empty form is no argument
    "$usr/bin/kestivo-decode" $form "$source_dir/examples/pass.txt" >"$work/installed.out"
    # shellcheck disable=SC2086
    "$build/tools/decode/kestivo-decode" $form "$source_dir/examples/pass.txt" >"$work/built.out"
    [ -s "$work/built.out" ] || fail "the built kestivo-decode printed nothing"
    cmp -s "$work/installed.out" "$work/built.out" ||
        fail "the installed kestivo-decode ${form:-(report)} differs from the built one"
done

desktop=$usr/share/applications/kestivo.desktop
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"

# The AppStream file on its own and with the tree around it: the desktop
# entry it names must be there.
metainfo=$usr/share/metainfo/org.example.kestivo.metainfo.xml
appstreamcli validate-tree --no-net --no-color "$root" >"$work/appstream.log" 2>&1 ||
    fail "the AppStream file does not validate: $(cat "$work/appstream.log")"
grep -q "<release version=\"${version%-*}\" " "$metainfo" ||
    fail "the AppStream file does not list release ${version%-*}"

# The changelog's newest entry is this package's version and release date.
release_date=$(sed -n "s|.*<release version=\"${version%-*}\" date=\"\([0-9-]*\)\".*|\1|p" "$metainfo")
zcat "$usr/share/doc/kestivo/changelog.Debian.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's newest entry is $(dpkg-parsechangelog -l "$work/changelog" -S Version), not $version"
changelog_date=$(date -u -d "$(dpkg-parsechangelog -l "$work/changelog" -S Date)" +%F)
[ "$changelog_date" = "$release_date" ] ||
    fail "the changelog's newest entry is dated $changelog_date, the release $release_date"

for size in 64 128 256; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/kestivo.png
    [ "$(identify -format '%m %w %h' "$icon")" = "PNG $size $size" ] ||
        fail "$icon is $(identify -format '%m %w %h' "$icon"), expected PNG $size $size"
    # Rounded corners: the corner is transparent, the middle is not.
    [ "$(convert "$icon" -alpha extract -format '%[fx:p{0,0}] %[fx:p{w/2,h/2}]' info:)" = "0 1" ] ||
        fail "$icon is not a tile with transparent corners"
done

for page in kestivo kestivo-decode kestivo-convert; do
    file=$usr/share/man/man1/$page.1.gz
    # man-db's lint: groff's warnings about the page, on standard error.
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -E UTF-8 -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page.1 has warnings: $warnings"
    whatis=$(lexgrog "$file") || fail "$page.1 has no NAME section whatis can read"
    [[ $whatis == *"\"$page - "* ]] || fail "$page.1 names '$whatis'"
    zcat "$file" | grep -q "^\.TH .* \"Kestivo ${version%-*}\"" ||
        fail "$page.1 does not carry version ${version%-*}"
done

# --- the desktop entry starts the window --------------------------------
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
read -r -a command <<<"$exec_line"
mkdir -p "$work/config" "$work/config-dirs"
e2e_launch env PATH="$usr/bin:$PATH" XDG_CONFIG_HOME="$work/config" \
    XDG_CONFIG_DIRS="$work/config-dirs" "${command[@]}"
e2e_wait_window "Kestivo (Pelmar)" >/dev/null || fail "the desktop entry's '$exec_line' opened no window"

echo "PASS: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"
