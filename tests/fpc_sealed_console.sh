#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sealed program with a Cyrillic key and message, on Linux or, built
# for 64-bit Windows, under Wine. Piped: the key is taken as UTF-8 bytes
# and the text written as UTF-8 bytes and a line end; bytes come back
# exactly; a wrong key gives "Wrong key.", exit status 1 and nothing on
# standard output. On a terminal, a tmux pane (under Wine, its console in
# code page 437, which has no Cyrillic letter): the key typed is not
# echoed (on Windows, read as Unicode), the text shows as it is, and the
# terminal echoes again afterwards; Ctrl-C at the prompt ends the program
# before it prints anything. On Linux, a SIGINT that the program's parent
# ignores stays ignored while the echo is off. (The terminal's cases are
# the generated program's too: program_prompt_cases.sh.)
#
# Usage: fpc_sealed_console.sh PROGRAM_TEMPLATE [GENERATOR...]
#   GENERATOR as in fpc_sealed_round_trip.sh. For Windows, run by
#   fpc_windows.sh with CORVANE_FPC_FLAGS building for Windows (-Twin64
#   -Fu<its run-time library>), WINEPREFIX set and its wineserver up;
#   CORVANE_PROGRAM_EMULATOR runs the programs (wine by default for Windows).
#   Exit status 77 (skipped) without fpc, python3 or (for Windows) wine;
#   without tmux only the piped cases run.
set -euo pipefail
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$tests/fpc_case_files.sh"

if [[ $# -lt 1 ]]; then
    echo "usage: $0 PROGRAM_TEMPLATE [GENERATOR...]" >&2
    exit 2
fi
run_program=("${PROGRAM_EMULATOR[@]}")
[[ -z $EXE || ${#run_program[@]} -gt 0 ]] || run_program=(wine)
for tool in python3 "${run_program[@]}"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found in PATH"; exit 77; }
done
TEMPLATE=$(realpath "$1")
GENERATOR=("${@:2}")
[[ ${#GENERATOR[@]} -gt 0 ]] || GENERATOR=(python3 "$tests/sealed_reference.py")

work=$(mktemp -d)
source "$tests/tmux_pane.sh" # removes $work at the end
source "$tests/program_prompt_cases.sh"

generate() { # OUT.pas KIND KEY_FILE MESSAGE_FILE
    "${GENERATOR[@]}" seal --key-file "$3" --message-file "$4" --kind "$2" --iterations 1000 \
        --fill "$TEMPLATE" "$(basename "$1" .pas)" --output "$1"
}

KEY="ключ от замка"
MESSAGE="Съешь же ещё этих мягких французских булок, да выпей чаю."
printf '%s\n' "$KEY" >"$work/key.txt"
printf 'X%s\n' "$KEY" >"$work/wrong-key.txt"
printf '%s' "$MESSAGE" >"$work/text.txt"
printf '%s%s' "$MESSAGE" "$FPC_LINE_END" >"$work/text-shown.txt"
printf '\x00\xff%s\r\n\x00 ' "$MESSAGE" >"$work/bytes.bin"

for kind in T B; do
    name=Text
    message=$work/text.txt
    [[ $kind == B ]] && name=Bytes message=$work/bytes.bin
    if ! (generate "$work/$name.pas" "$kind" "$work/key.txt" "$message" &&
          cd "$work" && fpc -Sewnh "${FPC_TARGET_FLAGS[@]}" "-o$name$EXE" "$name.pas") >"$work/$name.log" 2>&1; then
        echo "FAIL: the program could not be written or compiled"
        sed 's/^/  | /' "$work/$name.log"
        exit 1
    fi
done

# name | program | key file | what standard output must hold (empty: the
# key is wrong: exit status 1, "Wrong key." and nothing on standard output)
piped=(
    "text, UTF-8 key and message piped|Text|key.txt|text-shown.txt"
    "bytes piped, zeros and blanks exactly|Bytes|key.txt|bytes.bin"
    "wrong key piped|Text|wrong-key.txt|"
)
for entry in "${piped[@]}"; do
    IFS='|' read -r name program key expected <<<"$entry"
    status=0
    (cd "$work" && "${run_program[@]}" "./$program$EXE" <"$key" >out.bin 2>err.txt) || status=$?
    if [[ -n $expected && $status != 0 ]]; then
        fail "$name: exit status $status"
    elif [[ -n $expected ]] && ! cmp -s "$work/out.bin" "$work/$expected"; then
        fail "$name: expected $(od -An -tx1 "$work/$expected" | tr -d '\n'), got $(od -An -tx1 "$work/out.bin" | tr -d '\n')"
    elif [[ -z $expected ]] && { [[ $status != 1 || -s $work/out.bin ]] || ! grep -q 'Wrong key\.' "$work/err.txt"; }; then
        fail "$name: exit status $status, standard error \"$(tr -d '\r' <"$work/err.txt")\", $(wc -c <"$work/out.bin") bytes out"
    else
        echo "ok   $name"
    fi
done

if ! command -v tmux >/dev/null; then
    echo "SKIP: tmux not found in PATH: the console is not tested"
    [[ $failures -eq 0 ]]
    exit
fi

# Wine's console under the C.UTF-8 locale: code page 437.
runner=
[[ ${#run_program[@]} -eq 0 ]] || runner=$(printf '%q ' "${run_program[@]}")
prompt_command="${runner}./Text"
[[ -z $EXE ]] || prompt_command="env -u LC_ALL LANG=C.UTF-8 ${runner}Text.exe"
# case | what "ok" and a failure call it (program_prompt_cases.sh)
prompt_cases "$prompt_command" "$KEY" "$MESSAGE" \
    "typed|terminal, Cyrillic key typed and text shown${EXE:+ (console in code page 437)}" \
    "ctrl-c|terminal, Ctrl-C at the prompt" \
    "sigint-ignored|terminal, Ctrl-C ignored as the parent ignores it"

[[ $failures -eq 0 ]]
