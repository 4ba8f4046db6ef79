#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The generated program on a real terminal, a tmux pane (under Wine, the
# console that Wine makes of it). corvane-cli writes it for MESSAGE and KEY
# and Free Pascal compiles it. The key typed once the echo is off decrypts,
# the screen shows the message and not the key, and the terminal echoes
# again afterwards; Ctrl-C at the prompt ends the program before it prints
# anything and leaves the terminal echoing; on Linux, a SIGINT that the
# program's parent ignores stays ignored while the echo is off (these cases
# in program_prompt_cases.sh, shared with the sealed program). For Windows
# also through cmd: the key redirected from a file, piped from type and from
# echo: the screen shows the message, the console keeps its code page
# afterwards, and output redirected to a file gets the message's bytes
# unchanged.
#
# Usage: fpc_console.sh CORVANE_CLI KEY MESSAGE [EMULATOR...]
#   KEY and MESSAGE as the terminal shows them (UTF-8): the key is typed,
#   the message must show on a line of its own. CORVANE_TEXT_CODE_PAGE
#   (CP1252, say) is the code page that corvane-cli gets them in; EMULATOR
#   (wine) runs corvane-cli. CORVANE_FPC_FLAGS and CORVANE_PROGRAM_EMULATOR
#   build and run the program for another target (see fpc_case_files.sh);
#   the emulator may set the locale (env LC_ALL=de_DE.UTF-8 wine), which
#   gives Wine's console its code page.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/fpc_case_files.sh"

if [[ $# -lt 3 ]]; then
    echo "usage: $0 CORVANE_CLI KEY MESSAGE [EMULATOR...]" >&2
    exit 2
fi
CLI=$(realpath "$1")
KEY=$2
MESSAGE=$3
EMULATOR=("${@:4}")
command -v tmux >/dev/null || { echo "skip: tmux not found in PATH"; exit 77; }

work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/tmux_pane.sh"
source "$(dirname "${BASH_SOURCE[0]}")/program_prompt_cases.sh"

# The program, from files in the code page that corvane-cli works in.
code_page=${CORVANE_TEXT_CODE_PAGE:-UTF-8}
printf '%s' "$MESSAGE" | iconv -f UTF-8 -t "$code_page" >"$work/msg.txt"
printf '%s' "$KEY" | iconv -f UTF-8 -t "$code_page" >"$work/key.txt"
if ! (cd "$work" && "${EMULATOR[@]}" "$CLI" -o Demo -f msg.txt -k key.txt &&
      fpc -Sewnh "${FPC_TARGET_FLAGS[@]}" -oDemo$EXE Demo.pas) >"$work/build.log" 2>&1; then
    echo "FAIL: the program could not be written or compiled"
    sed 's/^/  | /' "$work/build.log"
    exit 1
fi
PROGRAM=$work/Demo$EXE

# Starts the command in a new pane, through the emulator of the programs.
start() { # COMMAND...
    pane_start "$(printf '%q ' "${PROGRAM_EMULATOR[@]}" "$@")"
}

# case | what "ok" and a failure call it (program_prompt_cases.sh)
prompt_cases "$(printf '%q ' "${PROGRAM_EMULATOR[@]}" "$PROGRAM")" "$KEY" "$MESSAGE" \
    "typed|typed key" \
    "ctrl-c|Ctrl-C at the prompt" \
    "sigint-ignored|Ctrl-C at the prompt under trap '' INT"

# Windows: cmd runs the program with the key from elsewhere, and chcp then
# shows the code page that the console has afterwards.
if [[ -n $EXE ]]; then
    cp "$work/msg.txt" "$work/expected.txt"
    printf '\r\n' >>"$work/expected.txt"
    start cmd /c chcp
    wait_for program_ended || true
    own_code_page=$(screen | grep -Eo '[0-9]+$' | head -n1)
    # name | cmd's command line
    cmd_cases=(
        "key redirected from a file|Demo.exe <key.txt & chcp"
        "key piped from type|type key.txt | Demo.exe & chcp"
        "key piped from echo, in the ANSI code page|chcp 1252 >nul & echo $KEY| Demo.exe & chcp $own_code_page >nul & chcp"
        "message redirected to a file|Demo.exe <key.txt >out.txt & chcp"
    )
    for entry in "${cmd_cases[@]}"; do
        IFS='|' read -r name command_line <<<"$entry"
        rm -f "$work/out.txt"
        start cmd /c "$command_line"
        if ! wait_for program_ended; then
            fail "cmd, $name: did not end"
        elif [[ $name == message* ]] && ! cmp -s "$work/out.txt" "$work/expected.txt"; then
            fail "cmd, $name: other bytes than the message's: $(od -An -c "$work/out.txt" | tr -s ' \n' ' ')"
        elif [[ $name != message* ]] && ! screen | grep -qF "$MESSAGE"; then
            fail "cmd, $name: the message is not on the screen"
        elif [[ $(screen | sed '/^$/d' | tail -n1 | grep -Eo '[0-9]+$') != "$own_code_page" ]]; then
            fail "cmd, $name: the console did not get its code page $own_code_page back"
        else
            echo "ok   cmd, $name"
        fi
    done
fi

[[ $failures -eq 0 ]]
