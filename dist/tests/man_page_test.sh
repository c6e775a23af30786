#!/bin/sh
# The man page renders without a warning, has its sections, and explains
# every message that the daemon can print.
# usage: man_page_test.sh MAN_PAGE SOURCE_DIR
set -u
. "$(dirname "$0")/common.sh"
page=$1
src=$2
skip_without groff man

warnings=$(groff -ww -z -man "$page" 2>&1)
check "groff -ww renders without warnings" [ -z "$warnings" ]
[ -z "$warnings" ] || echo "$warnings"

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
check "man --warnings renders without warnings" [ -z "$warnings" ]
[ -z "$warnings" ] || echo "$warnings"

# Wide enough that no message is broken across lines.
text=$(groff -man -Tascii -P-cbou -rLL=250n "$page" 2>/dev/null)

for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" DIAGNOSTICS FILES "SEE ALSO"; do
    check "section $section" sh -c 'printf "%s\n" "$1" | grep -qx "$2"' - "$text" "$section"
done

# Each message as the source spells it; a message reworded in the source
# without the page fails here twice.
old_ifs=$IFS
IFS='
'
for message in \
    'Could not open uinput.' \
    'Error creating Device' \
    'Error sending Event' \
    'usage: tavrex-mouse [repeat-rate-hz]' \
    'Could not open keyboard ' \
    'Keyboard read failed: ' \
    'Keyboard wait failed: '; do
    check "the source prints \"$message\"" grep -rqF -- "$message" "$src"
    check "DIAGNOSTICS explains \"$message\"" sh -c 'printf "%s\n" "$1" | sed -n "/^DIAGNOSTICS/,/^FILES/p" | grep -qF -- "$2"' - "$text" "$message"
done
IFS=$old_ifs

finish
