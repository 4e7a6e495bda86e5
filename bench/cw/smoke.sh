#!/bin/sh
# The CW benchmark's own test, on two short passes per row (one keyed by
# ebook2cw): the runner must end well and print the heading and all nine
# rows. With a stand-in decoder that copies perfectly (perfect_decoder.sh),
# the Kestivo column must read 100 % on every row: the passes, the line
# maker and the scoring agree.
#   smoke.sh BENCH WORKDIR
set -e
bench=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"

check_table() {
    printf '%s\n' "$1" | grep -q '^| Condition | SNR | Target | Kestivo | multimon-ng | fldigi |$'
    rows=$(printf '%s\n' "$1" | grep -c ' dB | >= ')
    [ "$rows" -eq 9 ] || { echo "expected 9 rows, got $rows" >&2; exit 1; }
}

out=$("$bench" --quick --passes 2 --lines 2-3 --ebook2cw-share 2 --jobs 2)
printf '%s\n' "$out"
check_table "$out"

out=$("$bench" --quick --passes 2 --lines 2-3 --ebook2cw-share 2 --jobs 2 --peers kestivo \
    --decoder "$here/perfect_decoder.sh" --work "$work" --check-targets)
printf '%s\n' "$out"
check_table "$out"
perfect=$(printf '%s\n' "$out" | grep -c ' dB | >= [0-9.]* % | 100.0 % | n/a | n/a |$')
[ "$perfect" -eq 9 ] || { echo "the perfect decoder scored below 100 % on $((9 - perfect)) rows" >&2; exit 1; }
rm -rf "$work"
