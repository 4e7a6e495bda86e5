#!/bin/sh
# Keys text into CW audio for the decoder tests, with ebook2cw (a keyer of its
# own) and sox, and adds white noise at an SNR measured in a 2,500 Hz band.
#   make_audio.sh OUT.wav WPM RATE CHANNELS SNR_DB|clean TEXT...
#   make_audio.sh OUT.wav noise RATE CHANNELS SECONDS   (noise alone)
# The tone is 700 Hz. sox -R makes the noise the same on every run.
set -eu
out=$1 wpm=$2 rate=$3 channels=$4 snr=$5
shift 5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ "$wpm" = noise ]; then
  sox -R -n -r "$rate" -c "$channels" -e floating-point -b 32 "$out" synth "$snr" whitenoise vol 0.1
  exit 0
fi
printf '%s\n' "$*" >"$tmp/text.txt"
ebook2cw -O -w "$wpm" -f 700 -s 8000 -o "$tmp/keyed_" "$tmp/text.txt" >/dev/null 2>&1
# Down to a tenth first: sox clips at full scale while it mixes.
sox -R "$tmp/keyed_0000.ogg" -r "$rate" -c 1 "$tmp/clean.wav" vol 0.1
if [ "$snr" = clean ]; then
  sox -R "$tmp/clean.wav" -c "$channels" -e floating-point -b 32 "$out"
  exit 0
fi
length=$(soxi -D "$tmp/clean.wav")
sox -R -n -r "$rate" -c 1 "$tmp/noise.wav" synth "$length" whitenoise vol 0.1
peak=$(sox "$tmp/clean.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ {print $3}')
rms=$(sox "$tmp/noise.wav" -n stat 2>&1 | awk '/^RMS +amplitude/ {print $3}')
# Tone power (key down) over the noise power that falls into 2,500 Hz of the
# rate / 2 that white noise spreads over.
gain=$(awk -v a="$peak" -v r="$rms" -v s="$snr" -v rate="$rate" \
  'BEGIN { want = (a * a / 2) / 10 ^ (s / 10) * (rate / 2) / 2500; print sqrt(want) / r }')
sox -R -m -v 1 "$tmp/clean.wav" -v "$gain" "$tmp/noise.wav" -c "$channels" -e floating-point -b 32 "$out"
