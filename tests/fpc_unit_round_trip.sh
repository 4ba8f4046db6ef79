#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Round trip through the unit template: corvane-cli --unit writes src/Secret.pas,
# and a program that uses the unit is compiled by Free Pascal with warnings,
# notes and hints as errors, every case in Delphi mode and one of them in
# every mode. Run with the key it must print the message byte for byte, and
# with another key something else. CORVANE_FPC_FLAGS and
# CORVANE_PROGRAM_EMULATOR build and run the programs for another target
# (see fpc_case_files.sh).
#
# Usage: fpc_unit_round_trip.sh CORVANE_CLI [EMULATOR...]
#   corvane-unit.dat lies beside CORVANE_CLI; EMULATOR (wine) runs it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/fpc_case_files.sh"

if [[ $# -lt 1 ]]; then
    echo "usage: $0 CORVANE_CLI [EMULATOR...]" >&2
    exit 2
fi
CLI=$(realpath "$1")
EMULATOR=("${@:2}")
[[ -x $CLI ]] || { echo "FAIL: $CLI is not an executable" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The program reads the key as one line and writes the message byte by byte
# (no code page conversion). The mode is set both as the default for every
# unit (-M) and in the program, so the unit has to bring its own.
write_program() { # MODE FILE
    cat >"$2" <<PASCAL
program UseSecret;
{\$mode $1}
uses Secret;
var
  Key, Plain: AnsiString;
  I: Integer;
begin
  ReadLn(Key);
  Plain := DecryptMessage(Key);
  for I := 1 to Length(Plain) do
    Write(Plain[I]);
  WriteLn;
end.
PASCAL
}

# name | message | key | printed message when it is not the message as is.
# Fields go through printf %b, so \t, \r, \n and \xHH work.
cases=(
    "one block|Hello, world|secret|"
    "several blocks|The quick brown fox jumps over the lazy dog; five boxing wizards jump quickly.|k|"
    "UTF-8 message and key|Grüße, ñandú €|clave con ñandú y €|"
    "blanks around both are dropped|\n\t  Trimmed text \r\n\n| \tsecret key \r\n|Trimmed text"
    "longer than a ShortString|$(printf '%.0s0123456789' {1..30})|k|"
    # SHA-256's padding: 55 bytes (mod 64) still take their length in the
    # block, 56 push it into the next.
    "55-byte key|Hello, world|$(key_of_length 55)|"
    "56-byte key|Hello, world|$(key_of_length 56)|"
    "64-byte key|Hello, world|$(key_of_length 64)|"
    "119-byte key|Hello, world|$(key_of_length 119)|"
    "120-byte key|Hello, world|$(key_of_length 120)|"
)
# The case that is also run in every mode: where String is a ShortString,
# the message must still come back whole.
mode_case=5

index=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name message key expected <<<"$entry"
    index=$((index + 1))
    dir=$work/case$index
    mkdir -p "$dir/src"
    write_case_files "$dir" "$message" "$key" "$expected"

    if ! (cd "$dir" && "${EMULATOR[@]}" "$CLI" -o src/Secret --unit -f msg.txt -k key.txt) >"$dir/cli.log" 2>&1; then
        problem="corvane-cli --unit failed"
        log=$dir/cli.log
        report "$name"
        continue
    fi
    modes=(delphi)
    [[ $index -eq $mode_case ]] && modes=("${FPC_UNIT_MODES[@]}")
    for mode in "${modes[@]}"; do
        out=$dir/$mode
        mkdir "$out"
        write_program "$mode" "$out/UseSecret.pas"
        compile_and_run "$out" "$dir" UseSecret -M"$mode" -Fu../src -FU.
        report "$name ($mode)"
    done
done

[[ $failures -eq 0 ]]
