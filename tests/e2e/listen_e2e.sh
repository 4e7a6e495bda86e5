#!/usr/bin/env bash
# Listening with the real program under Xvfb: a throwaway PulseAudio server
# has an input "Rig" that hears a null sink; `kestivo --listen Rig` runs
# while a keyed pass is played into the sink. The archive then holds the
# pass with source "audio", its tagged lines as keyed, each record timed
# while the pass played; the pass's FLAC recording decodes
# (kestivo-decode --audio) to the same lines.
# Usage: listen_e2e.sh PATH/TO/kestivo PATH/TO/kestivo-cwgen PATH/TO/kestivo-decode
# Ends with status 77 (skipped) when pulseaudio is not installed, unless
# CI=true, where that is a failure.
set -euo pipefail
kestivo=$1
cwgen=$2
decode=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

for program in pulseaudio pactl paplay; do
    if ! command -v "$program" >/dev/null; then
        [ "${CI:-}" = true ] && e2e_fail "$program is not installed"
        echo "skipped: $program is not installed (packages pulseaudio, pulseaudio-utils)"
        exit 77
    fi
done

e2e_begin
work=$E2E_WORK
archive=$XDG_DATA_HOME/kestivo/archive.sqlite

# The sound server, private to this run: its folder, socket and pid.
pulse=$work/pulse
mkdir -p "$pulse"
export PULSE_RUNTIME_PATH=$pulse/run PULSE_SERVER=unix:$pulse/run/native
HOME=$pulse XDG_RUNTIME_DIR=$pulse pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --system=false -L "module-native-protocol-unix auth-anonymous=1" \
    -L "module-null-sink sink_name=rig" 2>"$work/pulse.log" &
E2E_PIDS+=($!)
e2e_wait_until 20 pactl info >/dev/null || { cat "$work/pulse.log" >&2; e2e_fail "the sound server does not answer"; }
pactl load-module module-remap-source master=rig.monitor source_name=rigin \
    source_properties=device.description=Rig >/dev/null

# A short pass at 25 WPM, well above the noise, and its lines.
"$cwgen" --random-pass --seed 5 --lines 6-6 --wpm 25 --snr 12 --lead 1 -o "$work/pass.wav" \
    --truth "$work/truth.txt"
grep -E '^[MS][0-9] ' "$work/truth.txt" >"$work/tagged.txt"

cp "$kestivo" "$work/kestivo"
e2e_launch "$work/kestivo" --listen Rig
pid=$E2E_LAST_PID
wid=$(e2e_wait_window "Kestivo (Pelmar)")
[ -n "$wid" ] || e2e_fail "no window"
# The window listens once its stream is on the server.
listening() {
    [ -n "$(pactl list short source-outputs)" ]
}
e2e_wait_until 20 listening || e2e_fail "kestivo does not listen to Rig"

played=$(date -u +%s)
paplay -d rig "$work/pass.wav"
played_out=$(date -u +%s)
# The decoder decides a few seconds behind the audio: waited for until the
# archive holds every line keyed (the final "+" waits in the line maker for
# what follows, until the program ends).
ended() {
    sqlite3 "$archive" "SELECT replace(text, char(13, 10), char(10)) FROM passes
        WHERE source = 'audio';" 2>/dev/null | sed 's/ *$//' >"$work/now.txt"
    [ "$(grep -cxFf "$work/truth.txt" "$work/now.txt")" -ge "$(wc -l <"$work/truth.txt")" ]
}
e2e_wait_until 30 ended || {
    sqlite3 "$archive" "SELECT source, text FROM passes;" >&2 || true
    tail -n 20 "$E2E_LOG" >&2
    e2e_fail "the pass heard is not archived whole"
}
e2e_terminate "$pid" || e2e_fail "kestivo did not end at SIGTERM"
sqlite3 "$archive" "SELECT text FROM passes;" | grep -q '+' ||
    e2e_fail "the pass's last character is not archived"

[ "$(sqlite3 "$archive" "SELECT count(*) FROM passes;")" = 1 ] || e2e_fail "not one pass archived"
sqlite3 "$archive" "SELECT replace(text, char(13, 10), char(10)) FROM passes;" |
    sed 's/ *$//' | grep -E '^[MS][0-9] ' >"$work/heard.txt" || true
diff "$work/tagged.txt" "$work/heard.txt" || e2e_fail "the archived lines differ from those keyed"

# Every record carries when it was heard: while the pass played.
records=$(wc -l <"$work/tagged.txt")
timed=$(sqlite3 "$archive" "SELECT count(*) FROM records WHERE strftime('%s', received_utc)
    BETWEEN '$played' AND '$((played_out + 1))';")
[ "$timed" = "$records" ] || e2e_fail "$timed of $records records timed while the pass played"

# The recording of the pass: under the data folder, decoding to the same lines.
recording=$(sqlite3 "$archive" "SELECT audio_path FROM passes;")
case "$recording" in
"$XDG_DATA_HOME"/kestivo/audio/*.flac) ;;
*)
    find "$XDG_DATA_HOME" >&2
    e2e_fail "recording path '$recording'"
    ;;
esac
[ -s "$recording" ] || e2e_fail "no recording at $recording"
"$decode" --audio --quiet "$recording" | sed 's/ *$//' | grep -E '^[MS][0-9] ' >"$work/replayed.txt" || true
diff "$work/tagged.txt" "$work/replayed.txt" || e2e_fail "the recording decodes to other lines"
echo "listen end-to-end: ok"
