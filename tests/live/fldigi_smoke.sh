#!/usr/bin/env bash
# Follows the real fldigi: starts it under Xvfb with a prepared configuration
# (a configuration file that exists keeps fldigi's first-start wizard away;
# while the wizard runs, its XML-RPC server does not listen) and runs
# TEST_BINARY against it. Exits 77 (skipped) when fldigi, Xvfb or a private
# network namespace cannot be had; under CI=true that fails instead.
#
# fldigi's XML-RPC server listens on every network interface, whatever
# --xmlrpc-server-address says; so fldigi runs in a network namespace of its
# own, where only this test can reach it.
#
#   fldigi_smoke.sh TEST_BINARY
set -euo pipefail
test_binary=$1

# Under CI=true, where everything is installed, a case that cannot run fails.
skip() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL (CI=true: every case must run): $*"
        exit 1
    fi
    echo "SKIP: $*"
    exit 77
}
command -v fldigi >/dev/null || skip "fldigi is not installed (apt-get install fldigi)"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"

if [ -z "${KESTIVO_FLDIGI_NETNS:-}" ]; then
    command -v unshare >/dev/null || skip "unshare (util-linux) is missing"
    command -v ip >/dev/null || skip "ip (iproute2) is missing"
    for how in "--net" "--user --map-root-user --net"; do
        # shellcheck disable=SC2086
        if unshare $how true 2>/dev/null; then
            # shellcheck disable=SC2086
            exec unshare $how -- env KESTIVO_FLDIGI_NETNS=1 "$0" "$@"
        fi
    done
    skip "no private network namespace (needs root or unprivileged user namespaces)"
fi

ip link set lo up
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/lib.sh
source "$here/../e2e/lib.sh"
e2e_begin

mkdir -p "$E2E_WORK/config" "$E2E_WORK/home"
# Audio from and to files (no sound card needed), no questions at exit,
# nothing saved.
cat >"$E2E_WORK/config/fldigi_def.xml" <<'XML'
<FLDIGI_DEFS>
<AUDIOIO>3</AUDIOIO>
<CONFIRMEXIT>0</CONFIRMEXIT>
<SAVECONFIG>0</SAVECONFIG>
</FLDIGI_DEFS>
XML
e2e_launch fldigi --config-dir "$E2E_WORK/config" --home-dir "$E2E_WORK/home" \
    --xmlrpc-server-address 127.0.0.1 --xmlrpc-server-port 7362

status=0
KESTIVO_FLDIGI_ADDRESS=127.0.0.1:7362 "$test_binary" || status=$?
if [ "$status" -ne 0 ]; then
    echo "fldigi said:" >&2
    e2e_report_program
fi
exit "$status"
