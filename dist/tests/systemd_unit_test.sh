#!/bin/sh
# The two units as installed: systemd-analyze verify has nothing to say
# (installed under a scratch prefix with no DESTDIR, so that ExecStart
# names a binary that exists and the man: reference finds the page); on a
# staged /usr install, as on a firmware image, `systemctl enable` puts each
# into its keyboard's device wants, and systemd-analyze security rates each
# at an exposure of 1.0 or less with a device list of exactly the keyboard
# and the uinput node; both carry the same sandbox, each of its settings
# with its value.
# usage: systemd_unit_test.sh BUILD_DIR WORK_DIR
set -u
. "$(dirname "$0")/common.sh"
build=$1
work=$2
skip_without systemd-analyze systemctl systemd-escape man

highest_exposure=1.0
keyboard=/dev/input/by-path/platform-i8042-serio-0-event-kbd
device=$(systemd-escape --path "$keyboard")
instance="tavrex-mouse@$device.service"

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
units=$prefix/lib/systemd/system
[ -e "$units/tavrex-mouse.service" ] || { echo "FAIL: no unit installed under $units"; exit 1; }

check "tavrex-mouse.service starts the installed daemon on event0" \
    grep -qx "ExecStart=$prefix/sbin/tavrex-mouse \$OPTIONS \$RATE" "$units/tavrex-mouse.service"
check "tavrex-mouse@.service starts the installed daemon on its instance's path" \
    grep -qx "ExecStart=$prefix/sbin/tavrex-mouse --keyboard %f \$OPTIONS \$RATE" "$units/tavrex-mouse@.service"

# The sandbox is written twice; apart from the keyboard's node it must not
# drift between the two.
sandbox() { sed -n '/^# The sandbox/,/^\[Install\]/p' "$1" | sed -e 's#^DeviceAllow=/dev/input/event0 rw$#DeviceAllow=KEYBOARD rw#' -e 's#^DeviceAllow=%f rw$#DeviceAllow=KEYBOARD rw#'; }
sandbox "$units/tavrex-mouse.service" >"$work/sandbox.plain"
sandbox "$units/tavrex-mouse@.service" >"$work/sandbox.template"
check "both units carry the same sandbox" \
    sh -c '[ -s "$1" ] && grep -q "^DeviceAllow=KEYBOARD rw$" "$1" && diff -u "$1" "$2"' - "$work/sandbox.plain" "$work/sandbox.template"

# The sandbox's settings themselves, not only the score they earn: a
# setting dropped from both units may still leave the exposure under the
# limit. Each directive below is set in these lines and nowhere else in
# the unit (no later line undoes one); the score is checked further down.
cat >"$work/sandbox.want" <<'SANDBOX'
DevicePolicy=closed
DeviceAllow=KEYBOARD rw
DeviceAllow=/dev/uinput rw
CapabilityBoundingSet=
AmbientCapabilities=
NoNewPrivileges=yes
PrivateNetwork=yes
IPAddressDeny=any
RestrictAddressFamilies=none
ProtectSystem=strict
ProtectHome=yes
PrivateTmp=yes
PrivateIPC=yes
PrivateMounts=yes
PrivateUsers=yes
ProtectKernelTunables=yes
ProtectKernelModules=yes
ProtectKernelLogs=yes
ProtectControlGroups=yes
ProtectClock=yes
ProtectHostname=yes
ProtectProc=invisible
ProcSubset=pid
RestrictNamespaces=yes
RestrictRealtime=yes
RestrictSUIDSGID=yes
LockPersonality=yes
MemoryDenyWriteExecute=yes
RemoveIPC=yes
KeyringMode=private
UMask=0077
SystemCallArchitectures=native
SystemCallFilter=@system-service
SystemCallFilter=~@privileged @resources
SystemCallErrorNumber=EPERM
SANDBOX
directives=$(sed 's/=.*//' "$work/sandbox.want" | sort -u | tr '\n' '|')
for unit in tavrex-mouse.service tavrex-mouse@.service; do
    sed -e 's#^DeviceAllow=/dev/input/event0 rw$#DeviceAllow=KEYBOARD rw#' -e 's#^DeviceAllow=%f rw$#DeviceAllow=KEYBOARD rw#' \
        "$units/$unit" | grep -E "^(${directives%|})=" | sort >"$work/sandbox.$unit"
    sort "$work/sandbox.want" | diff -u - "$work/sandbox.$unit" >"$work/sandbox.$unit.diff"
    check "$unit: every setting of the sandbox is there, once, with its value" [ ! -s "$work/sandbox.$unit.diff" ]
    cat "$work/sandbox.$unit.diff"
done

# verify loads an instance from its template beside it.
for unit in tavrex-mouse.service "$instance"; do
    output=$(MANPATH="$prefix/share/man" systemd-analyze verify "$units/$unit" 2>&1)
    status=$?
    check "$unit: systemd-analyze verify passes" [ "$status" -eq 0 ]
    check "$unit: systemd-analyze verify prints nothing" [ -z "$output" ]
    [ -z "$output" ] || echo "$output"
done

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/stage.log" 2>&1 || { cat "$work/stage.log"; exit 1; }

# Debian's systemctl hands a unit that has a SysV script of the same name to
# update-rc.d, which the staged tree lacks: the script is not needed here.
rm -f "$stage/etc/init.d/tavrex-mouse"
wants=$stage/etc/systemd/system
for case in "tavrex-mouse.service dev-input-event0.device" "$instance $device.device"; do
    unit=${case% *}
    wanted_by=${case#* }
    systemctl --root="$stage" enable "$unit" >"$work/enable.log" 2>&1
    check "$unit: systemctl enable succeeds" [ $? -eq 0 ]
    check "$unit: enabled, it is in the wants of $wanted_by" [ -L "$wants/$wanted_by.wants/$unit" ]
    [ -L "$wants/$wanted_by.wants/$unit" ] || { cat "$work/enable.log"; find "$wants"; }
done

# The exposure and the device list systemd makes of the unit's settings.
for case in "tavrex-mouse.service /dev/input/event0" "$instance $keyboard"; do
    unit=${case% *}
    node=${case#* }
    report=$(systemd-analyze security --offline=true --root="$stage" "$unit" 2>&1)
    exposure=$(printf '%s\n' "$report" | sed -n 's/^→ Overall exposure level for .*: \([0-9.]*\) .*/\1/p')
    echo "$unit: exposure $exposure"
    check "$unit: exposure ${exposure:-unknown} is at most $highest_exposure" \
        awk -v got="${exposure:-99}" -v most="$highest_exposure" 'BEGIN { exit !(got <= most) }'
    devices=$(printf '%s\n' "$report" | grep '^✗ DeviceAllow=' | sed 's/.*devices: //' | grep -o '[^ ]*:[rwm][rwm]*' | sort | tr '\n' ' ')
    want=$(printf '%s\n' char-rtc:r /dev/uinput:rw "$node:rw" | sort | tr '\n' ' ')
    check "$unit: the devices allowed are the keyboard, uinput and (read-only) the clock" [ "$devices" = "$want" ]
    [ "$devices" = "$want" ] || printf '%s\n' "$report" | grep -v '^✓'
done

finish
