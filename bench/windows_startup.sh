#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times how long corvane.exe takes under Wine until its window is ready for
# input, against the smallest console program, alternating the two in one
# run on one wineserver, and prints medians and their ratio. It judges
# nothing; it fails only when a program does not start.
#
# Usage: bench/windows_startup.sh [BUILD_WINDOWS]   (default build-windows)
#   RUNS=15   runs per program
set -euo pipefail
export LC_ALL=C

build=$(cd "${1:-build-windows}" && pwd)
runs=${RUNS:-15}
probe=$build/tests/win32/WindowProbe.exe
nothing=$build/tests/win32/Nothing.exe
for file in "$build/corvane.exe" "$probe" "$nothing"; do
    [ -f "$file" ] || { echo "missing $file: build the Windows tests first (tools/test-windows.sh)" >&2; exit 1; }
done
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix} WINEARCH=win64 WINEDEBUG=-all
export CORVANE_TEST_DESKTOP=corvane-startup-bench
unset WAYLAND_DISPLAY

scratch=$(mktemp -d)
source "$(dirname "$0")/../tests/win32/x_session.sh"
finish() {
    x_session_stop
    rm -rf "$scratch"
}
trap finish EXIT
x_session_start "$scratch"

windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
# Milliseconds from the probe, which measures inside Wine.
measure() { wine "$probe" startup "$(windows_path "$1")" 2>/dev/null | tr -d '\r'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Wine's services and the desktop up before the first timed run.
measure "$nothing" >/dev/null
measure "$build/corvane.exe" >/dev/null
: >"$scratch/nothing" && : >"$scratch/window"
for _ in $(seq "$runs"); do
    measure "$nothing" >>"$scratch/nothing"
    measure "$build/corvane.exe" >>"$scratch/window"
done
nothing_ms=$(median <"$scratch/nothing")
window_ms=$(median <"$scratch/window")
printf 'Start-up under Wine, median of %d runs (ms):\n' "$runs"
printf '  console program that does nothing   %8.1f\n' "$nothing_ms"
printf '  corvane.exe, window ready for input  %8.1f   (%.2f times the console program)\n' "$window_ms" \
    "$(awk -v a="$window_ms" -v b="$nothing_ms" 'BEGIN { print a / b }')"
