#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The generated program on a real terminal, a tmux pane (under Wine, the
# console that Wine makes of it). corvane-cli writes it for MESSAGE and KEY
# and Free Pascal compiles it. The key typed once the echo is off decrypts,
# the screen shows the message and not the key, and the terminal echoes
# again afterwards; Ctrl-C at the prompt ends the program before it prints
# anything and leaves the terminal echoing. For Windows also through cmd:
# the key redirected from a file, piped from type and from echo: the screen
# shows the message, the console keeps its code page afterwards, and output
# redirected to a file gets the message's bytes unchanged.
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

# Starts the command (the program by default) in a new pane.
start() { # [COMMAND...]
    if [[ $# -eq 0 ]]; then set -- "$PROGRAM"; fi
    pane_start "$(printf '%q ' "${PROGRAM_EMULATOR[@]}" "$@")"
}

# The prompt shows and the terminal no longer echoes: the program's own
# doing on Linux; under Wine, its console turns the echo off, with the line
# editing, a few seconds after it starts, and keys typed before are lost.
ready() { screen | grep -q '^Key:' && pane_settings | grep -Eq '(^| )-echo( |$)'; }


start
if ! wait_for ready; then
    fail "typed key: no prompt with the echo off"
else
    tmux_ send-keys -l "$KEY"
    tmux_ send-keys Enter
    if ! wait_for '[[ -s $work/stty.txt ]]'; then
        fail "typed key: the program did not end"
    elif [[ $(cat "$work/status.txt") != 0 ]]; then
        fail "typed key: exit status $(cat "$work/status.txt")"
    elif ! screen | grep -qxF "$MESSAGE"; then
        fail "typed key: the message is not on the screen"
    elif screen | grep -qF "$KEY"; then
        fail "typed key: the key was echoed"
    elif ! grep -Eq '(^| )echo( |$)' "$work/stty.txt"; then
        fail "typed key: the terminal was left without echo"
    else
        echo "ok   typed key"
    fi
fi

start
if ! wait_for ready; then
    fail "Ctrl-C: no prompt with the echo off"
else
    tmux_ send-keys -l "${KEY:0:2}"
    sleep 0.3
    tmux_ send-keys C-c
    if ! wait_for '[[ -s $work/stty.txt ]]'; then
        fail "Ctrl-C: the program did not end"
    elif [[ $(cat "$work/status.txt") == 0 ]]; then
        fail "Ctrl-C: the program ended as if it had its key"
    elif [[ $(screen | sed '/^$/d' | wc -l) -gt 1 ]]; then
        fail "Ctrl-C: printed something after the prompt"
    elif ! grep -Eq '(^| )echo( |$)' "$work/stty.txt"; then
        fail "Ctrl-C: the terminal was left without echo"
    else
        echo "ok   Ctrl-C at the prompt"
    fi
fi

# Started with SIGINT ignored (nohup, trap '' INT), the program keeps it
# ignored while the echo is off: Ctrl-C at the prompt changes nothing, and
# the key typed afterwards still gives the message. A handler of its own in
# the ignore's place would end it with 130. (On Windows the console's Ctrl-C
# is no signal.)
if [[ -z $EXE ]]; then
    pane_start "trap '' INT; $(printf '%q ' "${PROGRAM_EMULATOR[@]}" "$PROGRAM")"
    if ! wait_for ready; then
        fail "Ctrl-C under trap '' INT: no prompt with the echo off"
    else
        tmux_ send-keys C-c
        sleep 0.5
        tmux_ send-keys -l "$KEY"
        tmux_ send-keys Enter
        if ! wait_for '[[ -s $work/stty.txt ]]'; then
            fail "Ctrl-C under trap '' INT: the program did not end"
        elif [[ $(cat "$work/status.txt") != 0 ]]; then
            fail "Ctrl-C under trap '' INT: exit status $(cat "$work/status.txt"), the ignored signal was not kept"
        elif ! screen | grep -qxF "$MESSAGE"; then
            fail "Ctrl-C under trap '' INT: the message is not on the screen"
        elif ! grep -Eq '(^| )echo( |$)' "$work/stty.txt"; then
            fail "Ctrl-C under trap '' INT: the terminal was left without echo"
        else
            echo "ok   Ctrl-C at the prompt under trap '' INT"
        fi
    fi
fi

# Windows: cmd runs the program with the key from elsewhere, and chcp then
# shows the code page that the console has afterwards.
if [[ -n $EXE ]]; then
    cp "$work/msg.txt" "$work/expected.txt"
    printf '\r\n' >>"$work/expected.txt"
    start cmd /c chcp
    wait_for '[[ -s $work/stty.txt ]]' || true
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
        if ! wait_for '[[ -s $work/stty.txt ]]'; then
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
