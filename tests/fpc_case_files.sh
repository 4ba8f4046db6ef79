# SPDX-License-Identifier: MIT
# Sourced by the fpc round-trip scripts: the files of one case, from a table
# row's fields, which go through printf %b, so \t, \r, \n and \xHH work;
# the one way a case's program is compiled, run and judged; and the report.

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
# CORVANE_FPC_FLAGS adds options (-Twin64 -Fu<its RTL> for 64-bit Windows,
# -Pi386 -Twin32 or -Tlinux for i386: fpc_targets.sh)
# and CORVANE_PROGRAM_EMULATOR runs the programs (wine, qemu-i386-static),
# both split at blanks.
read -r -a FPC_TARGET_FLAGS <<<"${CORVANE_FPC_FLAGS:-}"
read -r -a PROGRAM_EMULATOR <<<"${CORVANE_PROGRAM_EMULATOR:-}"
if [[ " ${FPC_TARGET_FLAGS[*]} " == *" -Twin"* ]]; then
    EXE=.exe
    FPC_LINE_END=$'\r\n' # WriteLn's line end there
else
    EXE=
    FPC_LINE_END=$'\n'
fi

# The SHA-256 block step of the sealed templates that the programs are built
# with, CORVANE_SHA256_STEP: "portable" compiles the step in Pascal alone
# (-dCORVANE_SHA256_PORTABLE), "instructions" the one that a processor with
# the SHA instructions runs; unset, the programs are built as users build
# them. Set, the programs name on standard error each step that ran
# (-dCORVANE_SHA256_TRACE), and sha256_step_check judges those lines.
SHA256_STEP=${CORVANE_SHA256_STEP:-}
SHA256_STEP_MISSING= # set when a program found no SHA instructions to run
case $SHA256_STEP in
    "") ;;
    portable) FPC_TARGET_FLAGS+=(-dCORVANE_SHA256_TRACE -dCORVANE_SHA256_PORTABLE) ;;
    instructions) FPC_TARGET_FLAGS+=(-dCORVANE_SHA256_TRACE) ;;
    *) echo "FAIL: CORVANE_SHA256_STEP is \"$SHA256_STEP\", not portable or instructions"; exit 1 ;;
esac

# Sets problem unless the standard error of a program that derived a key
# (ERROR_FILE) names the step asked for, and no other. A processor that
# the program finds without SHA instructions (qemu may emulate none), or a
# processor other than x86, leaves the instructions half to be skipped
# (sha256_step_status), unless this machine's own processor has them and
# the program runs on it, or the program was built for x86.
sha256_step_check() { # ERROR_FILE
    [[ -n $SHA256_STEP ]] || return 0
    local steps flags=" ${FPC_TARGET_FLAGS[*]} " said='SHA-256 block step:'
    steps=$(grep -ao "$said .*" "$1" | tr -d '\r' | sort -u | paste -sd '|' || true)
    case $SHA256_STEP:$steps in
        "portable:$said portable (forced)" | "instructions:$said instructions") ;;
        "instructions:$said portable (no x86 assembler)")
            if [[ $flags == *" -Pi386 "* || ($flags != *" -P"* && $(uname -m) == x86_64) ]]; then
                problem="the program for x86 was built without the SHA instructions' step"
            else
                SHA256_STEP_MISSING=1
            fi ;;
        "instructions:$said portable (the processor has no SHA instructions)")
            if [[ " ${PROGRAM_EMULATOR[*]} " != *qemu* ]] && grep -qw sha_ni /proc/cpuinfo &&
               grep -qw ssse3 /proc/cpuinfo; then
                problem="the program took the portable step on a processor with the SHA instructions"
            else
                SHA256_STEP_MISSING=1
            fi ;;
        *) problem="the SHA-256 step that ran is not the $SHA256_STEP one: ${steps:-none named}" ;;
    esac
}

# The exit status of a script whose cases all passed: 77 (skipped) when the
# instructions were asked for and the programs found none to run.
sha256_step_status() {
    if [[ -n $SHA256_STEP_MISSING ]]; then
        echo "SKIP: the programs found no SHA instructions to run (a processor without them, or not x86):"
        echo "SKIP: the half of the SHA instructions is not tested here"
        return 77
    fi
    return 0
}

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

# Without Free Pascal the round trips cannot run: skipped (77), not passed.
command -v fpc >/dev/null || { echo "skip: fpc (Free Pascal) not found in PATH"; exit 77; }

# A key of the given length in bytes, no blank at either end. SHA-256 pads a
# key of 55 bytes (mod 64) into one block and one of 56 into two, so the
# lengths around there try the templates' padding.
key_of_length() { # LENGTH
    local text
    text=$(printf 'Key-0123456789-abcdefghijklmnopqrstuvwxyz-%.0s' {1..4})
    printf '%s' "${text:0:$1}"
}

# compile_and_run FOLDER CASE_FOLDER NAME [FPC_OPTION...]: compiles
# FOLDER/NAME.pas for the target with warnings, notes and hints as errors,
# runs it with the case's key on standard input (its standard error in
# FOLDER/run.log), compares what it prints with the case's expected.txt,
# then runs it with the wrong key, which must not give the message. Sets
# problem (empty when all held) and log (a file that shows why, or empty).
compile_and_run() {
    local folder=$1 case=$2 name=$3
    shift 3
    problem=
    log=
    if ! (cd "$folder" && fpc -Sewnh "${FPC_TARGET_FLAGS[@]}" "$@" -o"$name$EXE" "$name.pas") >"$folder/fpc.log" 2>&1; then
        problem="fpc failed on $name.pas"
        log=$folder/fpc.log
    elif ! (cd "$folder" && "${PROGRAM_EMULATOR[@]}" "./$name$EXE" <"$case/key.txt" >out.txt 2>run.log); then
        problem="$name exited with an error"
        log=$folder/run.log
    elif ! cmp -s "$folder/out.txt" "$case/expected.txt"; then
        problem="$name printed something else than the message"
        log=$folder/diff.log
        show_difference "$case/expected.txt" "$folder/out.txt" >"$log"
    else
        (cd "$folder" && "${PROGRAM_EMULATOR[@]}" "./$name$EXE" <"$case/wrong-key.txt" >wrong-out.txt 2>/dev/null) || true
        if cmp -s "$folder/wrong-out.txt" "$case/expected.txt"; then
            problem="a wrong key gives the message too"
        fi
    fi
}

# report NAME: "ok" or "FAIL" with problem and its log; failures counts them.
failures=0
report() {
    if [[ -z $problem ]]; then
        echo "ok   $1"
    else
        echo "FAIL $1: $problem"
        if [[ -n $log ]]; then sed 's/^/  | /' "$log"; fi
        failures=$((failures + 1))
    fi
}
