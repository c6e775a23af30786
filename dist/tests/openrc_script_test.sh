#!/bin/sh
# The OpenRC service script: sh -n, shellcheck and its interpreter. Its
# start, status, respawn and stop under OpenRC itself are the VM's boot
# case (vm-boot-openrc).
# usage: openrc_script_test.sh TEMPLATE
set -u
. "$(dirname "$0")/common.sh"
script=$1
skip_without shellcheck

check "sh -n" sh -n "$script"
check "shellcheck" shellcheck -s sh "$script"
check "openrc-run runs it" sh -c '[ "$(head -n 1 "$1")" = "#!/sbin/openrc-run" ]' - "$script"

finish
