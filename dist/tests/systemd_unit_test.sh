#!/bin/sh
# The installed unit passes systemd-analyze verify with nothing to say: it
# is installed under a scratch prefix (no DESTDIR), so its ExecStart names
# a binary that exists and its man: reference finds the installed page.
# usage: systemd_unit_test.sh BUILD_DIR WORK_DIR
set -u
. "$(dirname "$0")/common.sh"
build=$1
work=$2
skip_without systemd-analyze man

rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >"$work.log" 2>&1 || { cat "$work.log"; exit 1; }
unit=$(find "$work/prefix" -name tavrex-mouse.service)
[ -n "$unit" ] || { echo "SKIP: this tree installs no systemd unit"; exit 77; }

check "ExecStart names the installed daemon" \
    grep -qx "ExecStart=$work/prefix/sbin/tavrex-mouse \$RATE" "$unit"

output=$(MANPATH="$work/prefix/share/man" systemd-analyze verify "$unit" 2>&1)
status=$?
check "systemd-analyze verify passes" [ "$status" -eq 0 ]
check "systemd-analyze verify prints nothing" [ -z "$output" ]
[ -z "$output" ] || echo "$output"

finish
