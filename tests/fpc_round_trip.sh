#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Round trip through a real Pascal compiler: corvane-cli writes a program from
# the template, Free Pascal compiles it with warnings, notes and hints as
# errors, and the program run with the key piped must print the message byte
# for byte (and not with another key). The template beside CORVANE_CLI must be
# found without -t as well. Given REFERENCE_CLI (the Linux corvane-cli when
# CORVANE_CLI is the Windows one), both must write the same bytes; EMULATOR
# (wine) runs CORVANE_CLI. Then one case is compiled and run in every mode.
# CORVANE_FPC_FLAGS and CORVANE_PROGRAM_EMULATOR build and run the programs
# for another target (see fpc_case_files.sh).
#
# Usage: fpc_round_trip.sh CORVANE_CLI TEMPLATE [REFERENCE_CLI [EMULATOR...]]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/fpc_case_files.sh"

if [[ $# -lt 2 ]]; then
    echo "usage: $0 CORVANE_CLI TEMPLATE [REFERENCE_CLI [EMULATOR...]]" >&2
    exit 2
fi
CLI=$1
TEMPLATE=$2
REFERENCE=${3:-}
EMULATOR=("${@:4}")
[[ -x $CLI ]] || { echo "FAIL: $CLI is not an executable" >&2; exit 1; }
[[ -r $TEMPLATE ]] || { echo "FAIL: cannot read the template $TEMPLATE" >&2; exit 1; }
# The cases run in their own folders.
CLI=$(realpath "$CLI")
TEMPLATE=$(realpath "$TEMPLATE")
[[ -z $REFERENCE ]] || REFERENCE=$(realpath "$REFERENCE")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

long_message=$(printf 'The quick brown fox, 0123456789. %.0s' {1..2200})
# name | message file | key file | printed message when it is not the message
# file as is. Fields go through printf %b, so \t, \r, \n and \xHH work.
cases=(
    "one block|Hello, world|secret|"
    "exactly 16 bytes|0123456789abcdef|k|"
    "several blocks, 120-byte key|The quick brown fox jumps over the lazy dog; five boxing wizards jump quickly.|A key of 120 bytes: SHA-256 pads it into a third block, since 120 mod 64 is 56 and leaves no room for the 8-byte length.|"
    "UTF-8 message and key|Grüße, ñandú €|clave con ñandú y €|"
    "blanks around both are dropped|\n\t  Trimmed text \r\n\n| \tsecret key \r\n|Trimmed text"
    "bytes above 0x7F at the ends stay|\xff message \xa0|\xe9 key \xff|"
    # Encrypted in 64 KiB chunks: the CBC chain must run on across them.
    "70,001 bytes, past a chunk|${long_message:0:70001}|secret|"
    # SHA-256's padding: 55 bytes (mod 64) still take their length in the
    # block, 56 push it into the next.
    "55-byte key|Hello, world|$(key_of_length 55)|"
    "56-byte key|Hello, world|$(key_of_length 56)|"
    "64-byte key|Hello, world|$(key_of_length 64)|"
    "119-byte key|Hello, world|$(key_of_length 119)|"
    # An editor's UTF-8 byte-order mark: no part of the key typed.
    "key file with a byte-order mark|Hello, world|\xef\xbb\xbfsecret\r\n|"
)

# The case that is also run in every mode.
mode_case=4
IFS='|' read -r mode_case_name _ <<<"${cases[mode_case - 1]}"

# The generated program, compiled and run (compile_and_run), also writes its
# prompt to standard error.
check_program() { # FOLDER CASE_FOLDER [FPC_OPTION...]
    compile_and_run "$1" "$2" Demo "${@:3}"
    if [[ -z $problem ]] && ! grep -q '^Key: ' "$1/run.log"; then
        problem="the prompt did not go to standard error"
        log=$1/run.log
    fi
}

index=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name message key expected <<<"$entry"
    index=$((index + 1))
    dir=$work/case$index
    mkdir "$dir"
    write_case_files "$dir" "$message" "$key" "$expected"

    problem=
    mkdir "$dir/default" "$dir/reference"
    if ! (cd "$dir" && "${EMULATOR[@]}" "$CLI" -o "$dir/Demo.txt" -t "$TEMPLATE" -f msg.txt -k key.txt) >"$dir/cli.log" 2>&1; then
        problem="corvane-cli failed"
        log=$dir/cli.log
    elif ! (cd "$dir" && "${EMULATOR[@]}" "$CLI" -o default/Demo -f msg.txt -k key.txt) >"$dir/cli.log" 2>&1 ||
         ! cmp -s "$dir/Demo.pas" "$dir/default/Demo.pas"; then
        problem="without -t, corvane-cli did not use the template beside it"
        log=$dir/cli.log
    elif [[ -n $REFERENCE ]] &&
         ! { (cd "$dir" && "$REFERENCE" -o reference/Demo -t "$TEMPLATE" -f msg.txt -k key.txt) >"$dir/cli.log" 2>&1 &&
             cmp "$dir/reference/Demo.pas" "$dir/Demo.pas" >>"$dir/cli.log" 2>&1; }; then
        problem="the reference corvane-cli ($REFERENCE) wrote other bytes or failed"
        log=$dir/cli.log
    else
        check_program "$dir" "$dir"
    fi
    report "$name"
done

# The key line is read no further than its limit, MaxKeyRead (131,080
# bytes, what corvane-cli reads of a key file): a line of one byte more,
# the key and blanks up to the limit and then an "X", must open the file
# written under the key alone.
max_key_read=131080
dir=$work/longest-line
mkdir "$dir"
write_case_files "$dir" "Hello, world" "secret"
mv "$dir/key.txt" "$dir/cli-key.txt"
{ cat "$dir/cli-key.txt"; printf "%$((max_key_read - 6))s" ""; printf 'X\n'; } >"$dir/key.txt"
problem=
log=
if [[ $(wc -c <"$dir/key.txt") != $((max_key_read + 2)) ]]; then
    problem="the key line is $(wc -c <"$dir/key.txt") bytes, not MaxKeyRead + 1 and a line end"
elif ! (cd "$dir" && "${EMULATOR[@]}" "$CLI" -o "$dir/Demo" -t "$TEMPLATE" -f msg.txt -k cli-key.txt) >"$dir/cli.log" 2>&1; then
    problem="corvane-cli failed"
    log=$dir/cli.log
else
    check_program "$dir" "$dir"
fi
report "a key line of MaxKeyRead + 1 bytes: the last byte not read"

# Every mode, given on the command line: the template's own mode switch must
# take over wherever it stands.
dir=$work/case$mode_case
for mode in "${FPC_PROGRAM_MODES[@]}"; do
    mkdir "$dir/$mode"
    cp "$dir/Demo.pas" "$dir/$mode/" 2>/dev/null || true # fpc reports a missing one
    check_program "$dir/$mode" "$dir" -M"$mode"
    report "$mode_case_name (mode $mode)"
done

[[ $failures -eq 0 ]]
