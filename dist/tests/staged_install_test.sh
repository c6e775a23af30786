#!/bin/sh
# A DESTDIR staging install holds exactly the files of this tree's options,
# for a firmware image's prefix /usr (configuration in /etc) and for the
# default /usr/local, with the units, the init script and the OpenRC service
# script naming the daemon where that install put it.
# usage: staged_install_test.sh BUILD_DIR EXPECTED_FILES WORK_DIR
set -u
. "$(dirname "$0")/common.sh"
build=$1
expected=$2
work=$3

rm -rf "$work"
mkdir -p "$work"
for prefix in /usr /usr/local; do
    stage=$work/root$(echo "$prefix" | tr / _)
    if ! DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$stage.log" 2>&1; then
        cat "$stage.log"
        fail "$prefix: cmake --install"
        continue
    fi
    expected_files "$prefix" "$expected" >"$stage.want"
    files_under "$stage" >"$stage.got"
    check "$prefix: the staged files are the expected ones" diff -u "$stage.want" "$stage.got"

    daemon=$prefix/sbin/tavrex-mouse
    check "$prefix: the daemon is executable" [ -x "$stage$daemon" ]
    unit=$stage$prefix/lib/systemd/system/tavrex-mouse.service
    [ ! -e "$unit" ] || check "$prefix: the unit starts $daemon" grep -qx "ExecStart=$daemon \$OPTIONS \$RATE" "$unit"
    unit=$stage$prefix/lib/systemd/system/tavrex-mouse@.service
    [ ! -e "$unit" ] || check "$prefix: the template unit starts $daemon" \
        grep -qx "ExecStart=$daemon --keyboard %f \$OPTIONS \$RATE" "$unit"
    init=$(grep '/etc/init.d/' "$stage.want")
    if [ -n "$init" ]; then
        check "$prefix: the init script is executable" [ -x "$stage$init" ]
        check "$prefix: the init script starts $daemon" grep -qx "daemon=$daemon" "$stage$init"
    fi
    openrc=$(grep '/openrc/init.d/' "$stage.want")
    if [ -n "$openrc" ]; then
        check "$prefix: the OpenRC service script is executable" [ -x "$stage$openrc" ]
        check "$prefix: the OpenRC service script starts $daemon" grep -qx "command=$daemon" "$stage$openrc"
    fi
    check "$prefix: no placeholder is left" sh -c '! grep -rl "@TAVREX_" "$1"' - "$stage"
done

finish
