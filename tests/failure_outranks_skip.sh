#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test program whose skipped cases show only in its output (Qt Test's
# "SKIP   :", GoogleTest's "[  SKIPPED ]") and gives CTest an exit status
# for it: the program's own when it failed, 77 (skipped) when it passed and
# skipped something, 0 otherwise. CTest's SKIP_REGULAR_EXPRESSION would
# mark a run skipped even when another of its cases failed.
# Usage: failure_outranks_skip.sh PATTERN PROGRAM [ARGUMENT...]
set -u
pattern=$1
shift
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne 0 ]; then
    exit "$status"
fi
if grep -qE -- "$pattern" <<<"$output"; then
    exit 77
fi
exit 0
