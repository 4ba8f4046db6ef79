#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window program's command line where there is no display: --help and
# --version answer and exit 0, a lost answer fails, and otherwise one line
# says there is no display, exit 1 (rather than Qt's abort).
#
# Usage: window_command_line.sh CORVANE VERSION
set -uo pipefail
CORVANE=$1
VERSION=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME EXPECTED_STATUS EXPECTED_OUT EXPECTED_ERR [ARGUMENTS...]
check() {
    local name=$1 status=$2 out=$3 err=$4
    shift 4
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$CORVANE" "$@" >"$work/out" 2>"$work/err"
    local got=$?
    if [[ $got -ne $status || $(<"$work/out") != "$out" || $(<"$work/err") != "$err" ]]; then
        echo "FAIL $name: exit $got (expected $status)"
        sed 's/^/  out | /' "$work/out"
        sed 's/^/  err | /' "$work/err"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

help=$(env -u DISPLAY "$CORVANE" --help 2>/dev/null)
[[ $help == "Usage: corvane [Qt options]"* ]] || { echo "FAIL --help prints no usage: $help"; failures=$((failures + 1)); }
check "--help" 0 "$help" "" --help
check "--version" 0 "corvane $VERSION" "" --version
check "--version after a Qt option" 0 "corvane $VERSION" "" -style Fusion --version
check "no display" 1 "" \
    "corvane: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)"
for option in --help --version; do
    if env -u DISPLAY "$CORVANE" "$option" >/dev/full 2>/dev/null; then
        echo "FAIL $option to a full output exits 0"
        failures=$((failures + 1))
    else
        echo "ok   $option to a full output fails"
    fi
done
[[ $failures -eq 0 ]]
