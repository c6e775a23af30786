#!/bin/sh
# The init script: sh -n and shellcheck, then start, stop, status, the
# one-instance rule and the arguments from the defaults file (RATE,
# KEYBOARD, OPTIONS), run by dash and by busybox sh against a stand-in
# daemon (a copy of sleep named tavrex-mouse) with the script's paths moved
# into a scratch directory.
# usage: init_script_test.sh TEMPLATE WORK_DIR
set -u
. "$(dirname "$0")/common.sh"
template=$1
skip_without shellcheck

# A scratch directory of this run's own under WORK_DIR: the stand-in
# daemons are told apart by their path, so two runs that were given the
# same WORK_DIR must not count or stop each other's. Left for a look when
# a case fails.
mkdir -p "$2" || exit 1
work=$(mktemp -d "$2/run.XXXXXX") || exit 1
mkdir -p "$work/bin"

# The script as installed, with its paths moved; each path must be found
# in the script, or the test would run against the real ones.
make_script() { # SCRIPT DAEMON ROOT
    sed -e "s|^daemon=@TAVREX_DAEMON@\$|daemon=$2|" \
        -e "s|^pidfile=/var/run/tavrex-mouse.pid\$|pidfile=$3/run/tavrex-mouse.pid|" \
        -e "s|^defaults=/etc/default/tavrex-mouse\$|defaults=$3/default|" \
        -e "s|^uinput_node=/dev/input/uinput\$|uinput_node=$3/dev/input/uinput|" \
        -e "s|^kernel_uinput_node=/dev/uinput\$|kernel_uinput_node=$3/dev/uinput|" \
        "$template" >"$1"
    [ "$(diff "$template" "$1" | grep -c '^>')" -eq 5 ] || { echo "the script's paths have changed: update this test"; exit 1; }
}

make_script "$work/installed" /usr/sbin/tavrex-mouse /tmp/root
check "sh -n" sh -n "$work/installed"
check "shellcheck" shellcheck -s sh "$work/installed"

# Stand-ins: the daemon sleeps for as many seconds as its argument says;
# the failing one notes its arguments, one a line, and ends at once; modprobe notes its call and makes the
# kernel's uinput node, as loading the module would.
cp "$(command -v sleep)" "$work/bin/tavrex-mouse"
mkdir -p "$work/failing"
cat >"$work/failing/tavrex-mouse" <<'STANDIN'
#!/bin/sh
: >"$ARGS_LOG"
for arg; do printf '%s\n' "$arg" >>"$ARGS_LOG"; done
exit 1
STANDIN
chmod +x "$work/failing/tavrex-mouse"
cat >"$work/bin/modprobe" <<'STANDIN'
#!/bin/sh
echo "$*" >>"$MODPROBE_LOG"
: >"$KERNEL_UINPUT_NODE"
STANDIN
chmod +x "$work/bin/modprobe"

pid_in() { cat "$1/run/tavrex-mouse.pid" 2>/dev/null; }

# The pids of the stand-in daemons that are alive (not yet reaped ones
# left out).
daemon_pids() {
    for dir in /proc/[0-9]*; do
        case $({ tr '\0' ' ' <"$dir/cmdline"; } 2>/dev/null) in
        "$work/bin/tavrex-mouse "*)
            state=$(sed 's/.*) //' "$dir/stat" 2>/dev/null | cut -d' ' -f1)
            [ "$state" = Z ] || echo "${dir#/proc/}"
            ;;
        esac
    done
}
daemon_count() { daemon_pids | wc -l; }

# Whatever a failing case left running; the scratch directory of a run
# that passed.
trap 'for pid in $(daemon_pids); do kill "$pid" 2>/dev/null; done
    [ "$failures" -gt 0 ] || rm -rf "$work"' EXIT

run_cases() { # SHELL MODULE_STANDIN
    shell=$1
    root=$work/$(echo "$shell" | tr ' ' _)
    mkdir -p "$root/run" "$root/dev"
    make_script "$root/init" "$work/bin/tavrex-mouse" "$root"
    echo "RATE=300" >"$root/default"
    export MODPROBE_LOG="$root/modprobe.log" KERNEL_UINPUT_NODE="$root/dev/uinput" ARGS_LOG="$root/args"
    run() { (cd "$root" && PATH="$work/bin:$PATH" $shell "$root/init" "$@") >"$root/out" 2>&1; }

    # No uinput node at all: the module is loaded and the node linked.
    # A busybox that prefers its own applets runs its own modprobe, so
    # there the kernel's node is made beforehand and only the link is
    # checked.
    [ "$2" = yes ] || : >"$KERNEL_UINPUT_NODE"
    run start
    check "$shell: start succeeds" [ $? -eq 0 ]
    pid=$(pid_in "$root")
    check "$shell: start runs one daemon with the rate from the defaults file" \
        [ "$(daemon_count)" -eq 1 -a "$(tr '\0' ' ' <"/proc/$pid/cmdline")" = "$work/bin/tavrex-mouse 300 " ]
    [ "$2" = no ] || check "$shell: start loads uinput" [ "$(cat "$MODPROBE_LOG")" = uinput ]
    check "$shell: start links /dev/input/uinput to the kernel's node" \
        [ "$(readlink "$root/dev/input/uinput")" = "$root/dev/uinput" ]

    run status
    check "$shell: status 0 while running" [ $? -eq 0 ]

    run start
    check "$shell: a second start succeeds without a second daemon" \
        [ $? -eq 0 -a "$(pid_in "$root")" = "$pid" -a "$(daemon_count)" -eq 1 ]
    check "$shell: a second start says it is running" grep -q "already running" "$root/out"

    run stop
    check "$shell: stop succeeds" [ $? -eq 0 ]
    check "$shell: stop ends the daemon and removes the pid file" \
        [ "$(daemon_count)" -eq 0 -a ! -e "$root/run/tavrex-mouse.pid" ]
    run status
    check "$shell: status 3 when stopped" [ $? -eq 3 ]
    run stop
    check "$shell: stop when stopped succeeds" [ $? -eq 0 ]

    # A pid file left behind, naming a live process that is not the daemon.
    echo $$ >"$root/run/tavrex-mouse.pid"
    run status
    check "$shell: status 1 with a stale pid file" [ $? -eq 1 ]
    : >"$MODPROBE_LOG"
    run start
    check "$shell: start over a stale pid file runs the daemon" [ $? -eq 0 -a "$(daemon_count)" -eq 1 ]
    check "$shell: no module load when the node is there" [ ! -s "$MODPROBE_LOG" ]
    for action in restart force-reload; do
        run $action
        check "$shell: $action leaves one new daemon" \
            [ $? -eq 0 -a "$(daemon_count)" -eq 1 -a "$(pid_in "$root")" != "$pid" ]
        pid=$(pid_in "$root")
    done
    run stop

    # A daemon that ends at once (as with a missing keyboard).
    make_script "$root/init" "$work/failing/tavrex-mouse" "$root"
    run start
    check "$shell: start fails when the daemon ends at once" [ $? -eq 1 ]
    check "$shell: a failed start leaves no pid file" [ ! -e "$root/run/tavrex-mouse.pid" ]
    check "$shell: a failed start says so" grep -q "did not start" "$root/out"
    check "$shell: without KEYBOARD the daemon gets the rate alone" [ "$(cat "$ARGS_LOG")" = 300 ]

    # KEYBOARD names the node, as one argument whatever it holds.
    printf '%s\n' 'RATE=300' 'KEYBOARD="/dev/input/by-id/usb-Some Board*-event-kbd"' >"$root/default"
    run start
    printf '%s\n' '--keyboard=/dev/input/by-id/usb-Some Board*-event-kbd' 300 >"$root/args.want"
    check "$shell: KEYBOARD gives --keyboard=PATH before the rate" diff -u "$root/args.want" "$ARGS_LOG"
    echo 'KEYBOARD=' >"$root/default"
    run start
    check "$shell: an empty KEYBOARD gives no option" [ ! -s "$ARGS_LOG" ]

    # OPTIONS is split at white space, after KEYBOARD's option and before
    # the rate; a word that would match file names (the scratch directory
    # is the current one) stays as written.
    tab=$(printf '\t')
    printf '%s\n' 'RATE=300' 'KEYBOARD=/dev/input/by-path/keypad' \
        "OPTIONS=\" --toggle KEY_COMPOSE   --bind${tab}KEY_SPACE=left-button *\"" >"$root/default"
    run start
    printf '%s\n' --keyboard=/dev/input/by-path/keypad --toggle KEY_COMPOSE --bind \
        KEY_SPACE=left-button '*' 300 >"$root/args.want"
    check "$shell: OPTIONS gives its words, unexpanded, between --keyboard and the rate" \
        diff -u "$root/args.want" "$ARGS_LOG"

    run frobnicate
    check "$shell: an unknown action is a usage error" [ $? -eq 2 ]
}

run_cases sh yes
if command -v busybox >/dev/null 2>&1; then
    if [ "$(PATH="$work/bin:$PATH" busybox sh -c 'command -v modprobe')" = "$work/bin/modprobe" ]; then
        run_cases "busybox sh" yes
    else
        run_cases "busybox sh" no
    fi
else
    echo "note: busybox is not installed; the script ran under sh only"
fi

finish
