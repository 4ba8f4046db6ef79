#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The key prompt on a real terminal, a tmux pane (on Windows the console that
# Wine makes of it): "Key: " shows, the typed key does not, and the
# declaration is the one for that key, also when standard input is a pipe
# holding the message. Ctrl-C at the prompt ends the program with a non-zero
# status before it prints anything and leaves the terminal echoing again.
# CORVANE_PROMPT_CASES picks the cases (default: typed piped ctrl-c); a case
# that cannot run here makes the test exit 77, skipped.
#
# Usage: key_prompt.sh CORVANE_CLI [EMULATOR...]
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 CORVANE_CLI [EMULATOR...]" >&2
    exit 2
fi
CLI=$(realpath "$1")
EMULATOR=("${@:2}")
command -v tmux >/dev/null || { echo "skip: tmux not found in PATH"; exit 77; }
read -r -a cases <<<"${CORVANE_PROMPT_CASES:-typed piped ctrl-c}"
skipped=0

work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/tmux_pane.sh"

# The declaration of "Hello from Corvane, 20" under "secret" (see test_cli.cpp).
expected='T: array[0..1] of TAESState = (
((170,204,118,127),(65,246,66,139),(15,55,72,251),(147,163,207,118)),
((157,132,109,175),(138,74,207,244),(251,42,183,124),(148,182,10,192)));'

# Starts corvane-cli in a new pane with the declaration going to out.txt.
# "start piped" gives it the message on standard input, from a pipe.
start() {
    rm -f "$work/out.txt"
    local command
    if [[ ${1:-} == piped ]]; then
        command="printf 'Hello from Corvane, 20' | "$(printf '%q ' env -u CORVANE_KEY "${EMULATOR[@]}" "$CLI" --declaration -f -)
    else
        command=$(printf '%q ' env -u CORVANE_KEY "${EMULATOR[@]}" "$CLI" --declaration -m "Hello from Corvane, 20")
    fi
    pane_start "$command >out.txt"
}

for how in "${cases[@]}"; do
    [[ $how == typed || $how == piped ]] || continue
    name="typed key"
    [[ $how == piped ]] && name="typed key, the message on standard input from a pipe"
    # Wine binds its console to the terminal only when standard input is
    # the terminal; Windows' own CONIN$ is the console whatever it is.
    if [[ $how == piped && ${#EMULATOR[@]} -gt 0 ]]; then
        echo "skip $name: not under Wine"
        skipped=$((skipped + 1))
        continue
    fi
    start "$how"
    if ! wait_for 'screen | grep -q "^Key:"'; then
        fail "$name: no prompt"
        continue
    fi
    tmux_ send-keys "secret" Enter
    if ! wait_for '[[ -s $work/status.txt ]]'; then
        fail "$name: corvane-cli did not end"
    elif [[ $(cat "$work/status.txt") != 0 ]]; then
        fail "$name: exit status $(cat "$work/status.txt")"
    elif screen | grep -q secret; then
        fail "$name: the key was echoed"
    elif [[ $(tr -d '\r' <"$work/out.txt") != "$expected" ]]; then
        fail "$name: another declaration: $(cat "$work/out.txt")"
    else
        echo "ok   $name"
    fi
done

[[ " ${cases[*]} " == *" ctrl-c "* ]] && start
if [[ " ${cases[*]} " != *" ctrl-c "* ]]; then
    : # not asked for
elif ! wait_for 'screen | grep -q "^Key:"'; then
    fail "Ctrl-C: no prompt"
else
    tmux_ send-keys "sec"
    sleep 0.3
    tmux_ send-keys C-c
    # The settings are noted after the status: wait for them.
    if ! wait_for '[[ -s $work/stty.txt ]]'; then
        fail "Ctrl-C: corvane-cli did not end"
    elif [[ -s $work/out.txt ]]; then
        fail "Ctrl-C: printed a declaration with the key cut short"
    elif [[ $(cat "$work/status.txt") == 0 ]]; then
        # A build script must see the interruption: 130 after SIGINT on
        # Linux, 58 (the low byte of 0xC000013A) under Wine.
        fail "Ctrl-C: exit status 0"
    elif ! grep -Eq '(^| )echo( |$)' "$work/stty.txt"; then
        fail "Ctrl-C: the terminal was left without echo"
    else
        echo "ok   Ctrl-C at the prompt"
    fi
fi

[[ $failures -eq 0 ]] || exit 1
[[ $skipped -eq 0 ]] || exit 77
