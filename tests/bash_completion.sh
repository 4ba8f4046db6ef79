#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion of corvane-cli, run as bash runs it: with
# bash-completion's framework loaded, for a table of command lines, the
# completions offered are compared with the expected ones.
#
# Usage: bash_completion.sh COMPLETION_FILE
set -uo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 COMPLETION_FILE" >&2
    exit 2
fi
completion=$(realpath "$1")
framework=/usr/share/bash-completion/bash_completion
if [[ ! -r $framework ]]; then
    echo "SKIP: $framework not found (Debian package bash-completion)"
    exit 77
fi
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch msg.txt key.txt 'with space.dat' Demo.pas
mkdir folder

# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$completion"

# The completions for a command line whose cursor is at its end, sorted and
# joined by "|". As bash does, "=" is a word of its own.
completions_for() {
    local line=$1
    local -a words
    read -ra words <<<"${line//=/ = }"
    [[ $line == *' ' || $line == *= ]] && words+=('')
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMPREPLY=()
    _comp_corvane_cli corvane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd'|'
}

options='--|--binary|--declaration|--help|--iterations|--key-file|--like|--message|--message-file|--name|--new-key|--open|--output|--rekey|--remove|--sealed|--secret|--secret-bytes|--template|--unit|--update|--version|-f|-h|-k|-m|-o|-t'
files='Demo.pas|folder|key.txt|msg.txt|with space.dat'
# command line (the cursor at its end) | expected completions
cases=(
    "corvane-cli |$options"
    "corvane-cli -|$options"
    "corvane-cli --me|--message|--message-file"
    "corvane-cli --o|--open|--output"
    "corvane-cli -f |$files"
    "corvane-cli -k |$files"
    "corvane-cli -t |$files"
    "corvane-cli -o |$files"
    "corvane-cli --message-file |$files"
    "corvane-cli --key-file |$files"
    "corvane-cli --template |$files"
    "corvane-cli --output |$files"
    "corvane-cli --output=|$files"
    "corvane-cli --key-file=k|key.txt"
    "corvane-cli -o m|msg.txt"
    "corvane-cli -t w|with space.dat"
    "corvane-cli -m |"
    "corvane-cli --message |"
    "corvane-cli --iterations |"
    "corvane-cli --open |Demo.pas|folder"
    "corvane-cli --open=|Demo.pas|folder"
    "corvane-cli --sealed --b|--binary"
    "corvane-cli --se|--sealed|--secret|--secret-bytes"
    "corvane-cli --secret |"
    "corvane-cli --secret Db=m|Db=msg.txt"
    "corvane-cli --secret-bytes Cert=|Cert=Demo.pas|Cert=folder|Cert=key.txt|Cert=msg.txt|Cert=with space.dat"
    "corvane-cli --open Demo.pas --name |"
    "corvane-cli -m hello --de|--declaration"
    "corvane-cli --update |Demo.pas|folder"
    "corvane-cli --update Demo.pas --re|--rekey|--remove"
    "corvane-cli --update Demo.pas --remove |"
    "corvane-cli --update Demo.pas --rekey --new-key |$files"
    "corvane-cli --update Demo.pas --like=|Demo.pas|folder"
    "corvane-cli -f msg.txt -|$options"
    "corvane-cli --unit=|"
    "corvane-cli --version |"
    "corvane-cli -- |"
    "corvane-cli -- -|"
)
failures=0
for entry in "${cases[@]}"; do
    line=${entry%%|*}
    expected=${entry#*|}
    actual=$(completions_for "$line")
    if [[ $actual == "$expected" ]]; then
        echo "ok   '$line'"
    else
        echo "FAIL '$line'"
        echo "     expected: $expected"
        echo "     actual:   $actual"
        failures=$((failures + 1))
    fi
done
[[ $failures -eq 0 ]] || { echo "$failures completion case(s) failed"; exit 1; }
echo "All ${#cases[@]} completion cases passed"
