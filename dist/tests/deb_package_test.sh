#!/bin/sh
# cpack -G DEB builds the package; its fields are right for this machine,
# it holds the files of a /usr install with their modes, the init script is
# a conffile, and the daemon unpacked from it runs.
# usage: deb_package_test.sh BUILD_DIR EXPECTED_FILES WORK_DIR
set -u
. "$(dirname "$0")/common.sh"
build=$1
expected=$2
work=$3
skip_without dpkg dpkg-deb

rm -rf "$work"
mkdir -p "$work"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack -G DEB"
    finish
fi
arch=$(dpkg --print-architecture)
deb=$(find "$work/out" -maxdepth 1 -name '*.deb')
check "one package, named for the version and $arch" \
    sh -c '[ "$(basename "$1")" = "tavrex-mouse_$(dpkg-deb -f "$1" Version)_$2.deb" ]' - "$deb" "$arch"

field() { dpkg-deb -f "$deb" "$1"; }
check "Package" [ "$(field Package)" = tavrex-mouse ]
check "Architecture is $arch" [ "$(field Architecture)" = "$arch" ]
check "Section" [ "$(field Section)" = utils ]
check "Priority" [ "$(field Priority)" = optional ]
check "Maintainer is a name and an address" sh -c 'echo "$1" | grep -Eq "^[^<>]+ <[^<>@ ]+@[^<> ]+>$"' - "$(field Maintainer)"
check "Version is the project's" grep -q "project(tavrex-mouse VERSION $(field Version) " "$(dirname "$0")/../../CMakeLists.txt"
check "Description has a summary and a long text" \
    sh -c '[ "$(echo "$1" | head -n1)" = "keyboard and mouse from a handheld'"'"'s built-in keyboard" ] && [ "$(echo "$1" | wc -l)" -gt 3 ]' - "$(field Description)"
check "Depends names the C library" sh -c 'echo "$1" | grep -q "^libc6"' - "$(field Depends)"

dpkg-deb -e "$deb" "$work/control"
check "the init script is a conffile" grep -qx /etc/init.d/tavrex-mouse "$work/control/conffiles"

dpkg -x "$deb" "$work/root"
expected_files /usr "$expected" >"$work/want"
files_under "$work/root" >"$work/got"
check "the package holds the files of a /usr install" diff -u "$work/want" "$work/got"

# Modes and owners as dpkg will install them.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sed 's|\./|/|' | sort -k3 >"$work/modes"
while read -r mode owner path; do
    case $path in
    */sbin/tavrex-mouse | */init.d/tavrex-mouse) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
    esac
    check "$path is $want root/root" [ "$mode $owner" = "$want root/root" ]
done <"$work/modes"

check "the unit starts /usr/sbin/tavrex-mouse" \
    grep -qx 'ExecStart=/usr/sbin/tavrex-mouse $RATE' "$work/root/usr/lib/systemd/system/tavrex-mouse.service"
check "the init script starts /usr/sbin/tavrex-mouse" grep -qx 'daemon=/usr/sbin/tavrex-mouse' "$work/root/etc/init.d/tavrex-mouse"

# The unpacked daemon runs: a rate of 0 is refused before anything opens.
"$work/root/usr/sbin/tavrex-mouse" 0 2>"$work/usage"
check "the packaged daemon runs (usage, status 2)" [ $? -eq 2 ]
check "the packaged daemon prints its usage" grep -qx 'usage: tavrex-mouse \[repeat-rate-hz\]' "$work/usage"

finish
