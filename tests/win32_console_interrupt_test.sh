#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# corvane-cli.exe interrupted on a console (Wine's, in a tmux pane) by
# ConsoleInterruptProbe.exe, which runs it in the same console and sends
# the event from there, as a user's key does:
#   - mid-write (its temporary file holds some of a 4 MiB message's
#     program): it ends with STATUS_CONTROL_C_EXIT, leaving no temporary
#     file and the previous output whole;
#   - at the key prompt: it ends with that status and the console echoes
#     again, as the probe reads it from the console itself (Wine puts the
#     terminal's own settings back whatever the program leaves, so stty
#     cannot tell).
# EVENT is ctrl-c or ctrl-break; where the console cannot send it (Wine's
# console sends no Ctrl-Break to a process group), exit status 77, skipped.
#
# Usage: win32_console_interrupt_test.sh CORVANE_CLI_EXE PROBE_EXE EVENT EMULATOR...
set -euo pipefail
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [[ $# -lt 4 ]]; then
    echo "usage: $0 CORVANE_CLI_EXE PROBE_EXE EVENT EMULATOR..." >&2
    exit 2
fi
CLI=$(realpath "$1")
PROBE=$(realpath "$2")
EVENT=$3
EMULATOR=("${@:4}")
for tool in tmux "${EMULATOR[-1]}"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

work=$(mktemp -d)
source "$tests/tmux_pane.sh" # removes $work at the end
skipped=0

# Runs the probe in a pane, in FOLDER: WHEN, then the program's arguments.
# Sets problem unless it sent the event and the program ended with
# STATUS_CONTROL_C_EXIT; a refused event counts as skipped.
interrupt() { # FOLDER WHEN ARGUMENT...
    local folder=$1 when=$2
    shift 2
    problem=
    pane_start "(cd $(printf '%q' "$folder") && $(printf '%q ' env -u CORVANE_KEY "${EMULATOR[@]}" "$PROBE" "$EVENT" \
        "$when" result.txt "$(windows_path "$CLI")" "$@"))"
    if ! wait_for '[[ -s $work/status.txt ]]'; then
        problem="the probe did not end"
    elif [[ ! -s $folder/result.txt ]]; then
        problem="the probe wrote no result (exit status $(cat "$work/status.txt"))"
    elif grep -q '^event refused' "$folder/result.txt"; then
        problem=skip
    elif ! grep -qx 'event sent' "$folder/result.txt"; then
        problem="no $EVENT sent: $(head -n 1 "$folder/result.txt")"
    elif ! grep -qx 'status 0xc000013a' "$folder/result.txt"; then
        problem="$(grep '^status' "$folder/result.txt"), not STATUS_CONTROL_C_EXIT (0xc000013a)"
    fi
}

report_case() { # NAME
    if [[ $problem == skip ]]; then
        echo "skip $1: this console cannot send $EVENT to a process group"
        skipped=$((skipped + 1))
    elif [[ -n $problem ]]; then
        fail "$1: $problem"
    else
        echo "ok   $1"
    fi
}

# Mid-write: the probe waits for the temporary file to hold some bytes.
folder=$work/write
mkdir -p "$folder/out"
printf 'program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\nend.\n' >"$folder/my.dat"
head -c $((4 << 20)) /dev/zero | tr '\0' M >"$folder/msg.txt"
printf 'secret' >"$folder/key.txt"
printf 'the previous program' >"$folder/out/Demo.pas"
interrupt "$folder" 'write:out\.corvane-*' -o out/Demo -t my.dat -f msg.txt -k key.txt
if [[ -z $problem ]]; then
    left=$(cd "$folder/out" && find . -mindepth 1 -printf '%P (%s bytes) ' | sed 's/ $//')
    if [[ $left != "Demo.pas (20 bytes)" ]]; then
        problem="the output folder holds: $left"
    elif [[ $(cat "$folder/out/Demo.pas") != "the previous program" ]]; then
        problem="the previous output was changed"
    fi
fi
report_case "$EVENT mid-write: no temporary file, the previous output whole"

# At the key prompt: the probe waits for the echo to go off.
folder=$work/prompt
mkdir -p "$folder"
interrupt "$folder" prompt --declaration -m "Hello"
if [[ -z $problem ]] && ! grep -qx 'echo 1' "$folder/result.txt"; then
    problem="the console was left without echo"
fi
report_case "$EVENT at the key prompt: the console echoes again"

[[ $failures -eq 0 ]] || exit 1
[[ $skipped -eq 0 ]] || exit 77
