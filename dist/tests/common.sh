# Shared by the dist tests: failures are counted, and the script ends with
# the count.

failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

pass() {
    echo "ok: $*"
}

# check DESCRIPTION COMMAND...: passes when the command succeeds.
check() {
    description=$1
    shift
    if "$@"; then pass "$description"; else fail "$description"; fi
}

skip_without() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
    done
}

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures failed"
        exit 1
    fi
    echo "all passed"
    exit 0
}

# The expected file list for PREFIX, from the list made at configure time.
expected_files() {
    prefix=${1%/}
    case $prefix in
    '' | /usr) sysconfdir=/etc ;;
    *) sysconfdir=$prefix/etc ;;
    esac
    sed -e "s|{prefix}|$prefix|" -e "s|{sysconfdir}|$sysconfdir|" "$2" | sort
}

# Every file and link under ROOT, as absolute paths inside it.
files_under() {
    (cd "$1" && find . ! -type d | sed 's|^\.||' | sort)
}
