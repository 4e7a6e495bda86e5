#!/usr/bin/env bash
# Decodes a recording with fldigi's CW decoder, headless, and prints what it
# copied. fldigi has no batch mode: it runs under a private X server, plays
# the file through File > Audio > Playback (driven with xdotool) in real
# time, and writes every received character to talk/textout.txt of its
# configuration folder, which is printed once the playback has ended.
#
# fldigi is given its best settings: its CW receive filter at 50 Hz (the
# default 150 Hz copies much less at low SNR), the receive speed set to the
# speed sent (tracking stays on), the carrier on the tone, squelch off, and
# AFC only for a drifting tone (--afc): on a steady tone it wanders off
# during the noise before the beacon and loses characters. Its XML-RPC server listens on every interface whatever it is told, so
# it runs in a network namespace of its own.
#
#   fldigi_decode.sh [--wpm N] [--tone HZ] [--afc] FILE.wav
set -euo pipefail

wpm=20
tone=700
afc=0
while [ $# -gt 1 ]; do
    case $1 in
    --wpm) wpm=$2; shift 2 ;;
    --tone) tone=$2; shift 2 ;;
    --afc) afc=1; shift ;;
    *) echo "fldigi_decode.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ $# -eq 1 ] || { echo "usage: fldigi_decode.sh [--wpm N] [--tone HZ] [--afc] FILE.wav" >&2; exit 2; }
wav=$(realpath "$1")
args=(--wpm "$wpm" --tone "$tone")
[ "$afc" = 0 ] || args+=(--afc)

if [ -z "${KESTIVO_FLDIGI_NETNS:-}" ]; then
    for how in "--net" "--user --map-root-user --net"; do
        # shellcheck disable=SC2086
        if unshare $how true 2>/dev/null; then
            # shellcheck disable=SC2086
            exec unshare $how -- env KESTIVO_FLDIGI_NETNS=1 "$0" "${args[@]}" "$wav"
        fi
    done
    echo "fldigi_decode.sh: no private network namespace (needs root or user namespaces)" >&2
    exit 1
fi
ip link set lo up

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "fldigi_decode.sh: $*" >&2
    exit 1
}

# Six seconds of silence first: fldigi starts the playback while it still
# asks whether to loop it, and its decoder needs a moment after that.
sox -q "$wav" "$work/play.wav" pad 6 0
seconds=$(soxi -D "$work/play.wav")

mkdir -p "$work/config" "$work/home"
cat >"$work/config/fldigi_def.xml" <<XML
<FLDIGI_DEFS>
<AUDIOIO>3</AUDIOIO>
<CONFIRMEXIT>0</CONFIRMEXIT>
<SAVECONFIG>0</SAVECONFIG>
<CWBANDWIDTH>50</CWBANDWIDTH>
<CWSPEED>$wpm</CWSPEED>
<CWTRACK>1</CWTRACK>
<SPEAK>1</SPEAK>
</FLDIGI_DEFS>
XML

displayfile="$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$displayfile" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do
    [ -s "$displayfile" ] && break
    sleep 0.05
done
[ -s "$displayfile" ] || fail "no X display"
export DISPLAY=":$(head -n 1 "$displayfile")"
export HOME="$work/home"

# It decodes in real time: a busy machine makes it drop sound, so it runs
# ahead of other work where it may (it needs only a few per cent of a core).
nice -n -10 fldigi --config-dir "$work/config" --home-dir "$work/home" >"$work/fldigi.log" 2>&1 &
pids+=($!)

rpc() { # METHOD [PARAMS]
    curl -s --max-time 5 -H 'Content-Type: text/xml' \
        --data "<?xml version=\"1.0\"?><methodCall><methodName>$1</methodName><params>${2:-}</params></methodCall>" \
        http://127.0.0.1:7362/RPC2
}
for _ in $(seq 1 150); do
    rpc fldigi.version | grep -q '<value>' && break
    sleep 0.2
done
rpc fldigi.version | grep -q '<value>' || fail "fldigi's XML-RPC server did not answer"
rpc modem.set_by_name "<param><value><string>CW</string></value></param>" >/dev/null
rpc modem.set_carrier "<param><value><int>${tone%.*}</int></value></param>" >/dev/null
rpc main.set_afc "<param><value><boolean>$afc</boolean></value></param>" >/dev/null
rpc main.set_squelch "<param><value><boolean>0</boolean></value></param>" >/dev/null
rpc text.clear_rx >/dev/null

main=$(xdotool search --sync --name '^fldigi ver' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$main")" # X, Y
# File, then Audio, then across into its submenu and down to Playback.
xdotool mousemove $((X + 18)) $((Y + 10)) click 1
sleep 0.5
xdotool mousemove $((X + 45)) $((Y + 112))
sleep 0.5
xdotool mousemove $((X + 190)) $((Y + 112))
sleep 0.3
xdotool mousemove $((X + 190)) $((Y + 150))
sleep 0.3
xdotool click 1
dialog=$(xdotool search --sync --name '^Audio file$' | head -n 1)
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
# The file chooser's location field, emptied, takes the path.
xdotool key ctrl+l
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 5 "$work/play.wav"
sleep 0.3
xdotool key Return
# "Playback continuous loop?" Yes / No: a small window without a name of
# fldigi's own X connection (the ids of a connection share their high bits,
# the file chooser's windows have others); No is its right-hand button.
ask=
for _ in $(seq 1 50); do
    for w in $(xdotool search --onlyvisible --name '' 2>/dev/null || true); do
        [ $((w >> 21)) -eq $((main >> 21)) ] && [ "$w" != "$main" ] || continue
        eval "$(xdotool getwindowgeometry --shell "$w")" # X, Y, WIDTH, HEIGHT
        if [ "$WIDTH" -gt 200 ] && [ "$WIDTH" -lt 600 ] && [ "$HEIGHT" -gt 40 ] &&
            [ "$HEIGHT" -lt 200 ]; then
            ask=$w
            break 2
        fi
    done
    sleep 0.1
done
[ -n "$ask" ] || fail "fldigi did not ask about the playback"
xdotool mousemove $((X + WIDTH - 28)) $((Y + HEIGHT - 22)) click 1

sleep "$(awk -v s="$seconds" 'BEGIN { print s + 4 }')"
kill -0 "${pids[1]}" 2>/dev/null || fail "fldigi ended during the playback"
capture="$work/config/talk/textout.txt"
[ -f "$capture" ] || fail "fldigi wrote no capture file"
cat "$capture"
