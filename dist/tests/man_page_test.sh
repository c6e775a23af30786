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
messages='Could not open uinput.
Error creating Device
Error sending Event
usage: tavrex-mouse [--keyboard PATH] [--toggle KEY] [--hold KEY] [--bind KEY=ACTION]... [--mode-led LED] [repeat-rate-hz]
unknown option: 
missing value: 
unknown key: 
unknown action: 
--bind needs KEY=ACTION: 
the toggle key cannot be bound: 
the toggle cannot be left Ctrl: 
the hold key cannot be bound: 
the hold key cannot be left Ctrl: 
the hold key cannot be the toggle: 
unknown LED: 
The toggle 
The hold key 
 is not a key of keyboard 
The mode LED 
 is not an LED of keyboard 
Could not open keyboard 
Could not change to user and group 
Could not set no-new-privileges: 
Could not install the system call filter: 
Keyboard read failed: 
Keyboard wait failed: '
old_ifs=$IFS
IFS='
'
for message in $messages; do
    check "the source prints \"$message\"" grep -rqF -- "$message" "$src"
    check "DIAGNOSTICS explains \"$message\"" sh -c 'printf "%s\n" "$1" | sed -n "/^DIAGNOSTICS/,/^FILES/p" | grep -qF -- "$2"' - "$text" "$message"
done

# And the list is every message there is: each text that the source hands
# to print() or report_failure() (the usage line and the faults of a command
# line through their constants), but the version line of --version and the
# ": " between a path and its reason.
written=$(grep -rhoE '(print\((STDOUT|STDERR)_FILENO, |report_failure\()"[^"]*"|(usage_line|_fault)\[\] = "[^"]*"' "$src" |
    sed -e 's/^[^"]*"//' -e 's/"$//' -e 's/\\n$//' | grep '[A-Za-z]' | grep -vx 'tavrex-mouse ')
for message in $written; do
    check "\"$message\" is in the list of messages" sh -c 'printf "%s\n" "$1" | grep -qxF -- "$2"' - "$messages" "$message"
done
IFS=$old_ifs

finish
