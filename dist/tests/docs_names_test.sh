#!/bin/sh
# The architecture, style and testing pages are true to the tree's names:
# every path that they write in code spans is a file or directory of the
# tree, every name of code (lower_snake_case, and the tree's own TAVREX_
# names; not the kernel's or a tool's) is found in the tree's code, every
# file of src/ has its row in the architecture page's file table, and
# every directory of tests/ and tests/vm/ its row in the table of tests and
# tools. A file moved, renamed or added, or a function renamed, without
# the page fails here.
#
# usage: docs_names_test.sh SOURCE-DIR
set -u
. "$(dirname "$0")/common.sh"
cd "$1" || exit 1
pages="docs/ARCHITECTURE.md docs/STYLE.md docs/TESTING.md"
code="src tests tools dist cmake bench fuzz .ci CMakeLists.txt CMakePresets.json"

# The code spans of a page, one a line, and the words of its commands
# (the lines of its code blocks, indented by four). A span may run across
# a line end, so the page is read as one line.
spans() {
    tr '\n' ' ' <"$1" | awk -F'`' '{ for (i = 2; i <= NF; i += 2) print $i }'
    sed -n 's/^    //p' "$1" | tr ' ' '\n'
}

# The pages write a path from the top of the tree (tests/vm/harness), from
# src/ (daemon/settings), from tests/ or from tests/vm/ (harness/failure.hpp),
# a room without its extension (translate/binding), and a pair of files as
# name.{hpp,cpp}. Prints each file that the path names and that is missing.
missing_files() {
    case $1 in
    *'{'*'}'*)
        head=${1%%\{*}
        rest=${1#*\{}
        tail=${rest#*\}}
        rest=${rest%%\}*}
        old_ifs=$IFS
        IFS=,
        for alternative in $rest; do
            IFS=$old_ifs
            missing_files "$head$alternative$tail"
        done
        IFS=$old_ifs
        return
        ;;
    esac
    for root in . src tests tests/vm; do
        for candidate in "$root/$1" "$root/$1.hpp" "$root/$1.cpp"; do
            [ ! -e "$candidate" ] || return 0
        done
    done
    echo "$1"
}

# Whether a span is a path of the tree: path characters only, and a first
# directory that one of those roots has (not the build trees, and not a
# system header's linux/ or an absolute path).
tree_path() {
    printf '%s\n' "$1" | grep -qE '^[A-Za-z0-9_.{},-]+/[A-Za-z0-9_.{},/-]*$' || return 1
    first=${1%%/*}
    [ "$first" != build ] || return 1
    for root in . src tests tests/vm; do
        [ ! -d "$root/$first" ] || return 0
    done
    return 1
}

for page in $pages; do
    [ -f "$page" ] || { fail "$page is missing"; continue; }
    paths=0
    names=0
    while IFS= read -r span; do
        case $span in *' '*) continue ;; esac
        if tree_path "$span"; then
            paths=$((paths + 1))
            for file in $(missing_files "$span"); do
                fail "$page names $span, but there is no $file"
            done
        elif printf '%s\n' "$span" | grep -qE '^([a-z][a-z0-9]*(_[a-z0-9]+)+|TAVREX(_[A-Z0-9]+)+)$'; then
            names=$((names + 1))
            # shellcheck disable=SC2086
            grep -rqw -- "$span" $code || fail "$page names $span, which no code of the tree holds"
        fi
    done <<EOF
$(spans "$page" | sort -u)
EOF
    pass "$page: $paths paths and $names names checked"
done

# The file table's rows, each a path or a pair of files.
rows=$(grep -oE '^\| `src/[^`]*`' docs/ARCHITECTURE.md | sed -e 's/^| `//' -e 's/`$//' |
    sed -E 's/^(.*)\{([^,}]*),([^}]*)\}$/\1\2\n\1\3/')
for file in $(find src -type f | sort); do
    printf '%s\n' "$rows" | grep -qxF -- "$file" ||
        fail "$file has no row in the file table of docs/ARCHITECTURE.md"
done
pass "every file of src/ has a row of its own"

# The table of tests and tools names each directory of tests/ and
# tests/vm/ in the first column of a row, alone or beside others.
places=$(sed -n '/^## Tests and tools/,/^## /p' docs/ARCHITECTURE.md | grep '^| `' |
    cut -d'|' -f2 | tr '`' '\n' | sed -n 's|/$||; /^[a-z]/p')
for directory in $(find tests tests/vm -mindepth 1 -maxdepth 1 -type d | sort -u); do
    printf '%s\n' "$places" | grep -qxF -- "$directory" ||
        fail "$directory has no row in the table of tests and tools of docs/ARCHITECTURE.md"
done
pass "every directory of tests/ and tests/vm/ has a row"

finish
