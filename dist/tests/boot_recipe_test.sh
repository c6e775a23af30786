#!/bin/sh
# The PC keyboard's recipe at boot, as the README, BOOT.md and the man page
# write it: the README's OPTIONS= line is its recipe's command line without
# the --keyboard, its systemctl command and KEYBOARD= line are for the
# recipe's keyboard, and BOOT.md has the same two lines. That those lines
# start the daemon under systemd is the boot case of vm-boot-systemd, which
# runs the README's own.
# usage: boot_recipe_test.sh README BOOT_MD
set -u
. "$(dirname "$0")/common.sh"
readme=$1
boot=$2

# The code lines of FILE that begin with START, without their indentation,
# each joined with the lines that its trailing backslashes continue it with.
code_lines() { # FILE START
    sed -n -e 's/^ *//' -e "\\|^$2|{" -e ':more' -e '/\\$/{N;s/\\\n */ /;b more' -e '}' -e p -e '}' "$1"
}
# The words of a line, one a line.
words() {
    printf '%s\n' "$1" | tr -s ' ' '\n' | sed '/^$/d'
}

recipe=$(code_lines "$readme" 'tavrex-mouse --keyboard ')
options=$(code_lines "$readme" 'OPTIONS="')
enable=$(code_lines "$readme" 'systemctl enable --now "tavrex-mouse@')
one_line() { [ -n "$1" ] && [ "$(printf '%s\n' "$1" | wc -l)" -eq 1 ]; }
check "the README has one PC recipe" one_line "$recipe"
check "the README has one OPTIONS= line" one_line "$options"
check "the README has one systemctl command for an instance" one_line "$enable"

keyboard=$(words "$recipe" | sed -n 3p)
check "the recipe begins with tavrex-mouse --keyboard PATH" \
    sh -c 'case $1 in "tavrex-mouse --keyboard /dev/input/"*) ;; *) exit 1 ;; esac' - "$recipe"
recipe_options=$(words "$recipe" | sed 1,3d)
line_options=$(words "${options#OPTIONS=\"}" | sed '$s/"$//')
check "OPTIONS= is the recipe's options without --keyboard" [ "$recipe_options" = "$line_options" ]
[ "$recipe_options" = "$line_options" ] || printf 'recipe: %s\nOPTIONS=: %s\n' "$recipe_options" "$line_options"
check "OPTIONS= has no --keyboard" sh -c 'case $1 in *--keyboard*) exit 1 ;; esac' - "$options"
check "the systemctl command is for the recipe's keyboard" \
    [ "$enable" = "systemctl enable --now \"tavrex-mouse@\$(systemd-escape --path $keyboard).service\"" ]
check "the README's KEYBOARD= line is for the recipe's keyboard" grep -qF "\`KEYBOARD=$keyboard\`" "$readme"

check "BOOT.md has the README's OPTIONS= line" grep -qxF "    $options" "$boot"
check "BOOT.md has the README's systemctl command" grep -qxF "    $enable" "$boot"

finish
