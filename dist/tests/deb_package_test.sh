#!/bin/sh
# cpack -G DEB builds the package; its fields are right for this machine,
# it holds the files of a /usr install and its own (changelog, lintian
# overrides) with their modes, the init script is a conffile, the licence
# is there in Debian's format, lintian finds no error and no warning that
# is not overridden with a reason, and the daemon unpacked from it runs.
# usage: deb_package_test.sh BUILD_DIR EXPECTED_FILES WORK_DIR
set -u
. "$(dirname "$0")/common.sh"
build=$1
expected=$2
work=$3
skip_without dpkg dpkg-deb lintian gzip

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
dpkg -x "$deb" "$work/root"
[ ! -e "$work/root/etc/init.d/tavrex-mouse" ] ||
    check "the init script is a conffile" grep -qx /etc/init.d/tavrex-mouse "$work/control/conffiles"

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

# Where this tree's options put them (the file list above is exact).
units=$work/root/usr/lib/systemd/system
[ ! -e "$units/tavrex-mouse.service" ] || check "the unit starts /usr/sbin/tavrex-mouse" \
    grep -qx 'ExecStart=/usr/sbin/tavrex-mouse $OPTIONS $RATE' "$units/tavrex-mouse.service"
[ ! -e "$units/tavrex-mouse@.service" ] || check "the template unit starts /usr/sbin/tavrex-mouse" \
    grep -qx 'ExecStart=/usr/sbin/tavrex-mouse --keyboard %f $OPTIONS $RATE' "$units/tavrex-mouse@.service"
[ ! -e "$work/root/etc/init.d/tavrex-mouse" ] || check "the init script starts /usr/sbin/tavrex-mouse" \
    grep -qx 'daemon=/usr/sbin/tavrex-mouse' "$work/root/etc/init.d/tavrex-mouse"

doc=$work/root/usr/share/doc/tavrex-mouse
# The gzip header: flags 0 (no name), time 0, extra flags 2 (slowest,
# best compression).
check "the man page is the page compressed by gzip -9n (no name, no time, best)" \
    sh -c '[ "$(od -An -tu1 -j3 -N6 "$1" | tr -s " ")" = " 0 0 0 0 0 2" ] && gzip -dc "$1" | cmp -s - "$2"' \
    - "$work/root/usr/share/man/man8/tavrex-mouse.8.gz" "$(dirname "$0")/../tavrex-mouse.8"
check "copyright is in the machine-readable format" \
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright"
check "copyright names the holder and the year" grep -qx 'Copyright: 2026 The tavrex-mouse developers' "$doc/copyright"
# The licence paragraph, unindented, is LICENSE's text after its copyright line.
awk 'on; prev == "" && $0 == "License: Expat" { on = 1 } { prev = $0 }' "$doc/copyright" |
    sed -e 's/^ //' -e 's/^\.$//' >"$work/licence"
sed '1,/^Copyright (c)/d' "$(dirname "$0")/../../LICENSE" | sed '1{/^$/d}' >"$work/licence.want"
check "copyright holds the MIT licence of LICENSE" diff -u "$work/licence.want" "$work/licence"
check "the changelog's latest entry is this version" \
    sh -c '[ "$(gzip -dc "$1" | head -n1 | sed "s/^tavrex-mouse (\([^)]*\)).*/\1/")" = "$2" ]' - "$doc/changelog.gz" "$(field Version)"

# lintian: no error, no warning; an override must match (an unused one is
# a sign that the package changed under it). Its own run as root adds a
# note on standard error.
lintian --pedantic --display-info --show-overrides "$deb" >"$work/lintian" 2>"$work/lintian.err"
status=$?
grep -v '^running with root privileges is not recommended!$' "$work/lintian.err" >>"$work/lintian"
check "lintian runs" [ "$status" -eq 0 ]
check "lintian: no error and no warning" sh -c '! grep -E "^[EW]: " "$1"' - "$work/lintian"
check "lintian: every override is used" sh -c '! grep -E "(unused|mismatched)-override" "$1"' - "$work/lintian"
overrides=$work/root/usr/share/lintian/overrides/tavrex-mouse
[ ! -e "$overrides" ] || check "lintian: each override has a reason" \
    awk '/^#/ { reason = 1; next } /^tavrex-mouse:/ { if (!reason) exit 1; next } { reason = 0 }' "$overrides"
sed 's/^/    /' "$work/lintian"

# The unpacked daemon runs: a rate of 0 is refused before anything opens.
"$work/root/usr/sbin/tavrex-mouse" 0 2>"$work/usage"
check "the packaged daemon runs (usage, status 2)" [ $? -eq 2 ]
check "the packaged daemon prints its usage" grep -qx 'usage: tavrex-mouse \[--keyboard PATH\] \[--toggle KEY\] \[--hold KEY\] \[--bind KEY=ACTION\]\.\.\. \[--mode-led LED\] \[repeat-rate-hz\]' "$work/usage"
"$work/root/usr/sbin/tavrex-mouse" --version >"$work/version"
check "the packaged daemon's version is the package's" [ "$(cat "$work/version")" = "tavrex-mouse $(field Version)" ]

finish
