#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Secret names at the edge of what Pascal takes, through a real compiler.
# Every word of the first tables must be refused by corvane-cli as a
# reserved word (exit 2); for those fpc cannot take, a unit is made from
# one of a stand-in name with the stand-in replaced (first of the record's
# fields, where "record helper" is read, and second) and must fail to
# compile, or a program that writes S.NAME must, in at least one mode. The
# borderline names (directives, modifiers, the keywords of modes and
# switches the units do not use, the System and template identifiers the
# unit itself names) must be accepted: one unit holds them all and a
# program in every mode writes each field, run once to give each value
# back; each name also compiles as the first field.
#
# Usage: fpc_secret_names.sh CORVANE_CLI SET_TEMPLATE
#   Exit status 77 (skipped) without fpc.
set -euo pipefail
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$tests/fpc_case_files.sh"

if [[ $# -ne 2 ]]; then
    echo "usage: $0 CORVANE_CLI SET_TEMPLATE" >&2
    exit 2
fi
cli=$(realpath "$1")
template=$(realpath "$2")
jobs=${CORVANE_TEST_JOBS:-6}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'k\n' >"$work/key"
problem=
log=

# Keywords of every mode the units take (compiler/tokens.pas).
keywords=(and array as asm begin bitpacked case class const constructor destructor dispinterface div do downto
    else end except exports file finalization finally for function goto if implementation in inherited
    initialization interface is label library mod nil not object of operator or otherwise packed procedure
    program property raise record repeat resourcestring set shl shr string then threadvar to try type unit until
    uses var while with xor)
# Keywords of some modes only, and words a record or S.NAME reads otherwise:
# fpc must refuse each in one mode or position at least.
mode_words=(cppclass return univ specialize helper private protected public published strict)
# Reserved by the documentation of Delphi or of Free Pascal, which fpc
# 3.2.2 takes as fields: refused all the same, not compiled.
documented_words=(absolute at automated inline on out reintroduce self)
# Accepted, and each must compile in every mode and as the first field.
borderline=(abstract alias assembler break cdecl continue cppdecl cvar default deprecated dynamic enumerator
    experimental export external far far16 forward generic implements index interrupt iochecks local message
    name near nodefault noreturn nostackframe oldfpccall overload override pascal platform read register result
    safecall saveregisters softfloat static stdcall stored unaligned unimplemented varargs virtual winapi write
    contains delayed dispid final package readonly reference requires resident sealed unsafe writeonly
    objcclass objcprotocol objccategory add addref asmname baselast basereg constref copy dec equal exit explicit
    fail finalize hardfloat huge implicit inc initialize internproc iocheck legacy location multiply mwpascal
    nested notequal openstring optional positive rtlproc section subtract syscall sysv vectorcall weakexternal
    system objpas byte integer boolean pointer length move setlength sizeof true false high low ord
    utf8string rawbytestring shortstring ansistring key list secrets r t u taketext takebytes tryunlocksecrets
    wipe clear unseal)

# fpc over a list of jobs "FOLDER FILE [OPTION]", six at a time; each
# leaves FILE.rc (its exit status) and FILE.log.
compile_all() { # JOBS_FILE
    xargs -P "$jobs" -L 1 bash -c 'cd "$1" && { fpc -Sewnh '"${FPC_TARGET_FLAGS[*]}"' "${@:3}" "$2.pas" \
        >"$2.log" 2>&1; echo $? >"$2.rc"; }' _ <"$1"
}
compiled() { [[ -f $1.rc && $(cat "$1.rc") == 0 ]]; } # FOLDER/FILE

# A program in MODE that writes S.NAME for each name, printing the fields
# when the key opens the unit.
write_program() { # FILE MODE UNIT NAME...
    local file=$1 mode=$2 unit=$3 name
    shift 3
    {
        printf 'program P_%s;\n{$mode %s}\nuses %s;\nvar\n  S: T%s;\nbegin\n' "$mode" "$mode" "$unit" "$unit"
        printf '  if TryUnlockSecrets('"'k'"', S) then\n  begin\n'
        for name in "$@"; do printf '    WriteLn(S.%s);\n' "$name"; done
        printf '  end;\nend.\n'
    } >"$file"
}

# --- Refused: corvane-cli says so ------------------------------------------
printf v >"$work/v"
for name in "${keywords[@]}" "${mode_words[@]}" "${documented_words[@]}"; do
    for spelt in "$name" "${name^^}"; do
        if "$cli" -o "$work/N.pas" -k "$work/key" --secret "$spelt=$work/v" >"$work/cli.log" 2>&1; then
            problem="corvane-cli accepted it"
        elif [[ $? -ne 2 ]] || ! grep -qF "the name \"$spelt\" is a reserved word in Pascal" "$work/cli.log"; then
            problem="not the usage error of a reserved word"
            log=$work/cli.log
        fi
        report "the secret name $spelt is refused"
        problem= log=
    done
done

# --- Refused: fpc cannot take them -----------------------------------------
# Units with the stand-in Zzstandin first and second, its name replaced.
stand_in=Zzstandin
for at in first second; do
    mkdir -p "$work/$at"
    secrets=(--secret "$stand_in=$work/v" --secret "Other=$work/v")
    [[ $at == first ]] || secrets=(--secret "Other=$work/v" --secret "$stand_in=$work/v")
    (cd "$work/$at" && "$cli" -t "$template" -o U -k "$work/key" --iterations=1 "${secrets[@]}" 2>/dev/null)
    grep -qw "$stand_in" "$work/$at/U.pas" || { echo "FAIL: no $stand_in in the $at unit"; exit 1; }
done
: >"$work/refused.jobs"
for name in "${keywords[@]}" "${mode_words[@]}"; do
    for at in first second; do
        dir=$work/refused/$name/$at
        mkdir -p "$dir"
        sed "s/\\b$stand_in\\b/$name/g" "$work/$at/U.pas" >"$dir/U.pas"
        echo "$dir U" >>"$work/refused.jobs"
        for mode in "${FPC_UNIT_MODES[@]}"; do
            write_program "$dir/P_$mode.pas" "$mode" U "$name"
        done
    done
done
compile_all "$work/refused.jobs"
: >"$work/programs.jobs"
for name in "${keywords[@]}" "${mode_words[@]}"; do
    for at in first second; do
        dir=$work/refused/$name/$at
        if compiled "$dir/U"; then
            for mode in "${FPC_UNIT_MODES[@]}"; do echo "$dir P_$mode -M$mode" >>"$work/programs.jobs"; done
        fi
    done
done
compile_all "$work/programs.jobs"
for name in "${keywords[@]}" "${mode_words[@]}"; do
    failed=()
    for at in first second; do
        dir=$work/refused/$name/$at
        if ! compiled "$dir/U"; then
            failed+=("the $at field")
            continue
        fi
        for mode in "${FPC_UNIT_MODES[@]}"; do
            compiled "$dir/P_$mode" || failed+=("S.$name in mode $mode ($at field)")
        done
    done
    [[ ${#failed[@]} -gt 0 ]] || problem="fpc takes it as a field in every mode and position"
    report "fpc refuses the secret name $name: ${failed[*]:-nowhere}"
    problem=
done

# --- Accepted: every borderline name compiles and opens --------------------
# One unit of them all, a program per mode, the one in delphi mode run.
mkdir -p "$work/all"
secrets=()
: >"$work/expected.txt"
for name in "${borderline[@]}"; do
    printf '%s' "$name" >"$work/all/$name.txt"
    secrets+=(--secret "$name=$work/all/$name.txt")
    printf '%s%s' "$name" "$FPC_LINE_END" >>"$work/expected.txt"
done
if ! (cd "$work/all" && "$cli" -t "$template" -o Borderline -k "$work/key" --iterations=1 "${secrets[@]}") \
    >"$work/cli.log" 2>&1; then
    problem="corvane-cli refused them"
    log=$work/cli.log
fi
report "corvane-cli takes ${#borderline[@]} borderline secret names"
problem= log=
: >"$work/accepted.jobs"
echo "$work/all Borderline" >>"$work/accepted.jobs"
for name in "${borderline[@]}"; do
    mkdir -p "$work/first/$name"
    (cd "$work/first/$name" && "$cli" -t "$template" -o First -k "$work/key" --iterations=1 \
        --secret "$name=$work/v" --secret "Zzlast=$work/v" 2>/dev/null) || true
    echo "$work/first/$name First" >>"$work/accepted.jobs"
done
compile_all "$work/accepted.jobs"
: >"$work/programs.jobs"
for mode in "${FPC_UNIT_MODES[@]}"; do
    write_program "$work/all/P_$mode.pas" "$mode" Borderline "${borderline[@]}"
    echo "$work/all P_$mode -M$mode" >>"$work/programs.jobs"
done
compiled "$work/all/Borderline" && compile_all "$work/programs.jobs"
for mode in "${FPC_UNIT_MODES[@]}"; do
    if ! compiled "$work/all/Borderline"; then
        problem="the unit does not compile"
        log=$work/all/Borderline.log
    elif ! compiled "$work/all/P_$mode"; then
        problem="the program does not compile"
        log=$work/all/P_$mode.log
    fi
    report "mode $mode: a program writes S.NAME for every borderline name"
    problem= log=
done
if compiled "$work/all/P_delphi"; then
    (cd "$work/all" && "${PROGRAM_EMULATOR[@]}" "./P_delphi$EXE" >out.txt 2>run.log) || problem="it exited with an error"
    if [[ -z $problem ]] && ! cmp -s "$work/expected.txt" "$work/all/out.txt"; then
        problem="other values"
        log=$work/diff.log
        show_difference "$work/expected.txt" "$work/all/out.txt" >"$log"
    fi
    report "every borderline field holds the secret of its name"
    problem= log=
fi
not_first=()
for name in "${borderline[@]}"; do
    [[ -f $work/first/$name/First.rc ]] && compiled "$work/first/$name/First" || not_first+=("$name")
done
[[ ${#not_first[@]} -eq 0 ]] || problem="not as the first field: ${not_first[*]}"
report "every borderline name compiles as the first field"

[[ $failures -eq 0 ]]
