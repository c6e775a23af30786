#!/bin/sh
# The one code style of .clang-format holds for every C++ file of the
# product, the tests and the tools: clang-format would change nothing.
#
# usage: code_style_test.sh SOURCE-DIR
set -u
source_dir=$1
if ! command -v clang-format >/dev/null 2>&1; then
    echo "skipped: the style check needs clang-format (apt clang-format)"
    exit 77
fi
cd "$source_dir" || exit 1
files=$(find src tests tools bench fuzz -name '*.cpp' -o -name '*.hpp' | sort)
[ -n "$files" ] || { echo "FAIL: no C++ files under $source_dir"; exit 1; }
# shellcheck disable=SC2086
if ! clang-format --dry-run --Werror $files; then
    echo "FAIL: run clang-format -i on the files above"
    exit 1
fi
echo "ok: $(echo "$files" | wc -l) files in the style of .clang-format"
