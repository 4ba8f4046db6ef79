#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The order of the calls that make a replaced output durable, seen by
# strace: the temporary file's content is flushed (fsync) before it is
# renamed over the output, and the folder after the rename. Without the
# first, a crash soon after could leave an empty output in the old one's
# place.
#
# Usage: fsync_order.sh CORVANE_CLI
set -euo pipefail
CLI=$(realpath "$1")
command -v strace >/dev/null || { echo "FAIL: strace not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\nend.\n' >"$work/my.dat"
printf 'the previous program' >"$work/Demo.pas"

# -y names each descriptor's file. LeakSanitizer cannot run under ptrace
# (a sanitizer build); the other tests look for leaks.
if ! CORVANE_KEY=secret ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -y -qq -o "$work/calls.log" -e trace=fsync,fdatasync,rename,renameat,renameat2 \
        "$CLI" -o "$work/Demo" -t "$work/my.dat" -m 'Hello' >"$work/cli.log" 2>&1; then
    if grep -q 'Operation not permitted' "$work/cli.log"; then
        echo "SKIP: strace cannot trace here"
        exit 77
    fi
    echo "FAIL: corvane-cli under strace failed"; sed 's/^/  | /' "$work/cli.log"; exit 1
fi

# The calls as "fsync PATH" and "rename FROM", in order.
calls=$(sed -nE -e 's/^[0-9]+ +f(data)?sync\([0-9]+<([^>]*)>\).*/fsync \2/p' \
                -e 's/^[0-9]+ +rename(at2?)?\((AT_FDCWD, )?"([^"]*)".*/rename \3/p' "$work/calls.log")
temporary=$(sed -n 's/^rename //p' <<<"$calls")
expected="fsync $temporary
rename $temporary
fsync $work"
if [[ $temporary != "$work"/.corvane-* || $calls != "$expected" ]]; then
    echo "FAIL: expected the calls"
    sed 's/^/  | /' <<<"$expected"
    echo "but corvane-cli made"
    sed 's/^/  | /' "$work/calls.log"
    exit 1
fi
echo "ok   fsync of the new content, rename, fsync of the folder"
