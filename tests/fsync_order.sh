#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The order of the calls that make a replaced output durable, seen by
# strace: the temporary file's content is flushed (fsync) before it is
# named and renamed over the output, and the folder after the rename. Without the
# first, a crash soon after could leave an empty output in the old one's
# place.
#
# Usage: fsync_order.sh CORVANE_CLI
set -euo pipefail
CLI=$(realpath "$1")
command -v strace >/dev/null || { echo "SKIP: strace not found"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\nend.\n' >"$work/my.dat"
printf 'the previous program' >"$work/Demo.pas"

# Runs corvane-cli under strace with the given extra options, the calls
# logged to $work/calls.log. -y names each descriptor's file. LeakSanitizer
# cannot run under ptrace (a sanitizer build); the other tests look for leaks.
traced() {
    if ! CORVANE_KEY=secret ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -y -qq -o "$work/calls.log" \
            -e trace=openat,fsync,fdatasync,link,linkat,rename,renameat,renameat2 "$@" \
            "$CLI" -o "$work/Demo" -t "$work/my.dat" -m 'Hello' >"$work/cli.log" 2>&1; then
        if grep -q 'Operation not permitted' "$work/cli.log"; then
            echo "SKIP: strace cannot trace here"
            exit 77
        fi
        echo "FAIL: corvane-cli under strace failed"; sed 's/^/  | /' "$work/cli.log"; exit 1
    fi
}

# The calls as "fsync PATH", "link TO" and "rename FROM", in order; a file
# without a name shows as "FOLDER/#INODE".
calls() {
    sed -nE -e 's/^[0-9]+ +f(data)?sync\([0-9]+<([^>]*)>.*/fsync \2/p' \
            -e 's/^[0-9]+ +link(at)?\(.*, "([^"]*)"(, [A-Z_0-9]+)?\) = 0.*/link \2/p' \
            -e 's/^[0-9]+ +rename(at2?)?\((AT_FDCWD[^,]*, )?"([^"]*)".*/rename \3/p' "$work/calls.log"
}

check() { # DESCRIPTION EXPECTED
    if [[ $(calls) != "$2" ]]; then
        echo "FAIL: $1: expected the calls"
        sed 's/^/  | /' <<<"$2"
        echo "but corvane-cli made"
        sed 's/^/  | /' "$work/calls.log"
        exit 1
    fi
}

# The new content is written to a file without a name, flushed, then
# linked in under a hidden name and renamed over the output at once.
traced
unnamed=$(sed -nE 's/^[0-9]+ +fsync\([0-9]+<([^>]*)>.*/\1/p' "$work/calls.log" | head -n 1)
temporary=$(sed -nE 's/^[0-9]+ +rename(at2?)?\((AT_FDCWD[^,]*, )?"([^"]*)".*/\3/p' "$work/calls.log")
if [[ $unnamed != "$work"/\#* || $temporary != "$work"/.corvane-* ]]; then
    echo "FAIL: expected an unnamed file in $work, then a hidden name"; sed 's/^/  | /' "$work/calls.log"; exit 1
fi
check "unnamed temporary file" "fsync $unnamed
link $temporary
rename $temporary
fsync $work"
echo "ok   fsync of the unnamed new content, link, rename, fsync of the folder"

# Where the file system cannot make unnamed files (O_TMPFILE refused as such
# a file system refuses it), a named temporary file, in the same order.
printf 'the previous program' >"$work/Demo.pas"
opening=$(grep -E '^[0-9]+ +openat\(' "$work/calls.log" | grep -n 'O_TMPFILE' | cut -d: -f1)
traced -e inject=openat:error=EOPNOTSUPP:when="$opening"
temporary=$(sed -nE 's/^[0-9]+ +rename(at2?)?\((AT_FDCWD[^,]*, )?"([^"]*)".*/\3/p' "$work/calls.log")
if [[ $temporary != "$work"/.corvane-* ]] || ! grep -q 'O_TMPFILE.*EOPNOTSUPP' "$work/calls.log"; then
    echo "FAIL: expected a refused unnamed file, then a named one"; sed 's/^/  | /' "$work/calls.log"; exit 1
fi
check "named temporary file" "fsync $temporary
rename $temporary
fsync $work"
echo "ok   fsync of the named new content, rename, fsync of the folder"
