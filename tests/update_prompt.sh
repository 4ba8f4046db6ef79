#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# corvane-cli --update on a real terminal, a tmux pane (on Windows the
# console that Wine makes of it): "Key: ", then "Value of A: " for a value
# from -, then "New key: " and "New key again: " for --rekey, none of the
# typed texts shown; the unit then holds the typed value under the new key.
#
# Usage: update_prompt.sh CORVANE_CLI [EMULATOR...]
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 CORVANE_CLI [EMULATOR...]" >&2
    exit 2
fi
CLI=$(realpath "$1")
EMULATOR=("${@:2}")
command -v tmux >/dev/null || { echo "skip: tmux not found in PATH"; exit 77; }

work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/tmux_pane.sh"

cd "$work"
printf 'unit $NOMBREPROGRAMA$;\ninterface\ntype\n  T$NOMBREPROGRAMA$ = record\n    $CAMPOSSECRETOS$\n  end;\nimplementation\nconst\n  $MENSAJESELLADO$\nbegin\n  $LECTURASSECRETOS$\nend.\n' >set.dat
printf 'oldK3y' >old.txt
printf 'n3wKey' >new.txt
printf 'first' >a.txt
env -u CORVANE_KEY "${EMULATOR[@]}" "$CLI" -o AppSecrets -t set.dat -k old.txt --iterations 100000 \
    --secret A=a.txt --secret B=a.txt

pane_start "$(printf '%q ' env -u CORVANE_KEY -u CORVANE_NEW_KEY "${EMULATOR[@]}" "$CLI" --update AppSecrets.pas \
    -t set.dat --secret A=- --rekey)"
for step in "Key:|oldK3y" "Value of A:|T7pedValue" "New key:|n3wKey" "New key again:|n3wKey"; do
    prompt=${step%%|*}
    if ! wait_for "screen | grep -q '^$prompt'"; then
        fail "no prompt \"$prompt\""
        break
    fi
    tmux_ send-keys "${step#*|}" Enter
done
if ! wait_for '[[ -s $work/status.txt ]]'; then
    fail "corvane-cli did not end"
elif [[ $(cat "$work/status.txt") != 0 ]]; then
    fail "exit status $(cat "$work/status.txt")"
elif screen | grep -qE 'oldK3y|T7pedValue|n3wKey'; then
    fail "a typed key or value was echoed"
elif [[ $(env -u CORVANE_KEY "${EMULATOR[@]}" "$CLI" --open AppSecrets.pas -k new.txt --name A) != T7pedValue ]]; then
    fail "the unit does not hold the typed value under the new key"
else
    echo "ok   the old key, the value and the new key twice, typed unseen"
fi
[[ $failures -eq 0 ]]
