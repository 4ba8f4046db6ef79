# SPDX-License-Identifier: MIT
# Sourced by the fpc round-trip scripts: the files of one case, from a table
# row's fields, which go through printf %b, so \t, \r, \n and \xHH work.

# write_case_files DIR MESSAGE KEY [EXPECTED]: msg.txt, key.txt, a wrong key
# (the key with an "X" before it) and expected.txt, the line the generated
# program must print: EXPECTED when given, otherwise the message as is,
# ended by $FPC_LINE_END.
write_case_files() {
    local dir=$1 message=$2 key=$3 expected=${4:-}
    printf '%b' "$message" >"$dir/msg.txt"
    printf '%b' "$key" >"$dir/key.txt"
    printf 'X%b' "$key" >"$dir/wrong-key.txt"
    printf '%b%s' "${expected:-$message}" "$FPC_LINE_END" >"$dir/expected.txt"
}

# The target of the programs that Free Pascal compiles: the host by default.
# CORVANE_FPC_FLAGS adds options (-Twin64 -Fu<its RTL> for 64-bit Windows)
# and CORVANE_PROGRAM_EMULATOR runs the programs (wine), both split at blanks.
read -r -a FPC_TARGET_FLAGS <<<"${CORVANE_FPC_FLAGS:-}"
read -r -a PROGRAM_EMULATOR <<<"${CORVANE_PROGRAM_EMULATOR:-}"
if [[ " ${FPC_TARGET_FLAGS[*]} " == *" -Twin64 "* ]]; then
    EXE=.exe
    FPC_LINE_END=$'\r\n' # WriteLn's line end there
else
    EXE=
    FPC_LINE_END=$'\n'
fi

# The modes of Free Pascal that users compile in: -M<mode>, which the
# templates must override or accept. A program compiles in iso and
# extendedpascal as well; a unit cannot be used there.
FPC_UNIT_MODES=(fpc objfpc delphi delphiunicode tp macpas)
FPC_PROGRAM_MODES=("${FPC_UNIT_MODES[@]}" iso extendedpascal)

# Prints the bytes expected and printed, for a failure's log.
show_difference() { # EXPECTED_FILE PRINTED_FILE
    echo "expected:$(od -An -c "$1" | tr -s ' \n' ' ')"
    echo "printed: $(od -An -c "$2" | tr -s ' \n' ' ')"
}
