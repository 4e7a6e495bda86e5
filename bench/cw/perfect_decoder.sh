#!/bin/sh
# A stand-in for kestivo-decode --audio in the benchmark's own test: prints
# the text keyed into the recording (kept beside it by --work) as one stream,
# the way a CW decoder that copies every character would. Every row must then
# score 100 %.
#   perfect_decoder.sh --audio FILE.wav --text --quiet
[ "$1" = --audio ] || exit 2
tr '\n' ' ' <"${2%.wav}.truth.txt"
