#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# corvane-cli.exe --open on a console, Wine's console in a tmux pane: a
# sealed Cyrillic message shows as its characters, whatever the console's
# code page (437 under code page 1252, which has no Cyrillic letter; 932),
# followed by its line end and exit status 0. The sealed file comes from the
# independent writer (tests/sealed_reference.py), not from corvane-cli.
# Exit status 77 (skipped) without tmux, python3, openssl or Wine.
#
# Usage: win32_console_open_test.sh CORVANE_CLI_EXE SEALED_TEMPLATE EMULATOR...
set -euo pipefail
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [[ $# -lt 3 ]]; then
    echo "usage: $0 CORVANE_CLI_EXE SEALED_TEMPLATE EMULATOR..." >&2
    exit 2
fi
CLI=$(realpath "$1")
TEMPLATE=$(realpath "$2")
EMULATOR=("${@:3}")
# The emulator's last word is Wine itself.
for tool in tmux python3 openssl "${EMULATOR[-1]}"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done

work=$(mktemp -d)
source "$tests/tmux_pane.sh" # removes $work at the end

message='Привет, мир'
printf '%s' "$message" >"$work/message.txt"
printf 'clave' >"$work/key.txt"
python3 "$tests/sealed_reference.py" seal --key-file "$work/key.txt" --message-file "$work/message.txt" \
    --iterations 1000 --fill "$TEMPLATE" Saludo --output "$work/Saludo.pas"

# Standard output is the pane itself: Wine gives the program a console only
# when it is started on a terminal.
pane_start "$(printf '%q ' "${EMULATOR[@]}" "$CLI" --open Saludo.pas -k key.txt)"
if ! wait_for '[[ -s $work/status.txt ]]'; then
    fail "--open did not end"
elif [[ $(cat "$work/status.txt") != 0 ]]; then
    fail "--open: exit status $(cat "$work/status.txt")"
elif ! screen | grep -qxF "$message"; then
    fail "--open: no line \"$message\" on the console"
else
    echo "ok   a sealed Cyrillic message on the console"
fi

[[ $failures -eq 0 ]]
