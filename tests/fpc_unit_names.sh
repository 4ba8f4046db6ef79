#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Program and unit names (-o NAME) through a real compiler: corvane-cli must
# warn that the file "will not compile" for exactly the names fpc refuses.
# Each name of the table is given to each shipped template; the file is
# compiled for Linux and, when Free Pascal's Windows units can be built,
# for 64-bit Windows (the templates name Windows-only identifiers there),
# and a unit also by a program in every mode that uses it as its comment
# says (calls its routines). Warned names must fail somewhere, the others
# must compile everywhere.
#
# Usage: fpc_unit_names.sh CORVANE_CLI DATA_DIR CACHE
#   CACHE keeps the Windows units (fpc_targets.sh). Exit status 77
#   (skipped) without fpc, or when a name's only failure would be on
#   Windows and its units cannot be built.
set -euo pipefail
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$tests/fpc_case_files.sh"
source "$tests/fpc_targets.sh"

if [[ $# -ne 3 ]]; then
    echo "usage: $0 CORVANE_CLI DATA_DIR CACHE" >&2
    exit 2
fi
cli=$(realpath "$1")
data=$(realpath "$2")
cache=$3
jobs=${CORVANE_TEST_JOBS:-6}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'k\n' >"$work/key"
printf v >"$work/v"
problem=
log=

# Names around what the templates declare and use, what System declares and
# what Free Pascal reads as its own: non-ASCII letters and invalid UTF-8;
# System's types, routines and constants; the templates' own routines,
# types and parameters; names that the set unit's record type
# T$NOMBREPROGRAMA$ turns into a type, routine or keyword (AESState, ype);
# the units' interface routines; Windows-only and Unix-only identifiers;
# System and ObjPas (in lower case, as fpc looks for a unit's file first:
# ObjPas.pas fails so where file names ignore case); Self and other words
# that compile, among them the registers and labels of the templates' asm
# (eax, Done) and their routine SHA256Compress.
names=(café Ünï a€b $'a\xff' Byte Integer Boolean LongWord Int64 Pointer AnsiChar PAnsiChar AnsiString
    UTF8String RawByteString ShortString Length SetLength Move FillChar SizeOf High Low Ord Inc Dec Exit Break
    Halt Finalize RorDWord True False WriteLn Write Read Input Output TextRec LongBool WideChar TermIO
    TCGetAttr AESState Words8 Words16 WipeBytes SHA256 Salt HMACKey RoundKeys SecretReader ype rue ry o hen
    ables akeAll d0 mp ext TAESState ZeroBytes BurnStack WipeString SealHeader T Key Tables Secrets Message
    DecryptMessage TryDecryptMessage TryDecryptBytes TryUnlockSecrets System objpas Self Result Absolute
    Reintroduce At Generic Specialize Private Helper Name Probe Done eax SHA256Compress)
templates=(corvane corvane-unit corvane-sealed corvane-sealed-unit corvane-secrets-unit)

generate() { # TEMPLATE FOLDER NAME
    local args
    case $1 in
    corvane | corvane-unit) args=(-m msg) ;;
    corvane-sealed | corvane-sealed-unit) args=(--sealed -m msg --iterations=1) ;;
    corvane-secrets-unit) args=(--secret "a=$work/v" --iterations=1) ;;
    esac
    (cd "$2" && "$cli" -t "$data/$1.dat" -o "$3" -k "$work/key" "${args[@]}") >"$2/cli.log" 2>&1
}

# A program in MODE that uses unit NAME of TEMPLATE as its comment says.
write_caller() { # FILE TEMPLATE MODE NAME
    local vars call
    case $2 in
    corvane-unit) vars="Zq1: AnsiString;" call="Zq1 := DecryptMessage('k');" ;;
    corvane-sealed-unit)
        vars="Zq1: UTF8String; Zq2: RawByteString;"
        call="if TryDecryptMessage('k', Zq1) and TryDecryptBytes('k', Zq2) then Zq1 := '';" ;;
    corvane-secrets-unit) vars="Zq1: T$4;" call="if TryUnlockSecrets('k', Zq1) then Zq1.a := '';" ;;
    esac
    printf 'program Zq_%s;\n{$mode %s}\nuses %s;\nvar\n  %s\nbegin\n  %s\nend.\n' "$3" "$3" "$4" "$vars" "$call" >"$1"
}

# Windows units, built once into CACHE; without them the Windows column
# stays empty.
windows_flags=
if windows_flags=$(PATH=$(fpc_target_path "$cache") fpc_target_flags "$cache" x86_64-win64 2>"$work/win.log"); then
    mkdir -p "$work/winunits"
else
    windows_flags=
    echo "note: no Windows units ($(tail -n 1 "$work/win.log")): the Windows column is left out"
fi

# fpc over jobs "FOLDER FILE.pas OPTION...", six at a time; each leaves
# FOLDER/FILE.pas.rc and .log.
compile_all() { # JOBS_FILE
    xargs -P "$jobs" -L 1 bash -c 'cd "$1" && { fpc -Sewnh "${@:3}" "$2" >"$2.log" 2>&1; echo $? >"$2.rc"; }' _ <"$1"
}
compiled() { [[ -f $1.rc && $(cat "$1.rc") == 0 ]]; } # FOLDER/FILE.pas

: >"$work/units.jobs"
target=${FPC_TARGET_FLAGS[*]}
: >"$work/callers.jobs"
index=0
declare -A folder_of
for template in "${templates[@]}"; do
    for name in "${names[@]}"; do
        index=$((index + 1))
        dir=$work/$index
        folder_of[$template/$name]=$dir
        mkdir -p "$dir/linux" "$dir/win"
        generate "$template" "$dir/linux" "$name" || true
        [[ -f $dir/linux/$name.pas ]] || continue
        cp "$dir/linux/$name.pas" "$dir/win/"
        # No blank at a line's end: xargs would join the next line to it.
        echo "$dir/linux $name.pas${target:+ $target}" >>"$work/units.jobs"
        [[ -z $windows_flags ]] || echo "$dir/win $name.pas $windows_flags" >>"$work/units.jobs"
        if [[ $template == *-unit ]]; then
            for mode in "${FPC_UNIT_MODES[@]}"; do
                write_caller "$dir/linux/Zq_$mode.pas" "$template" "$mode" "$name"
                echo "$dir/linux Zq_$mode.pas -M$mode${target:+ $target}" >>"$work/callers.jobs"
            done
        fi
    done
done
compile_all "$work/units.jobs"
compile_all "$work/callers.jobs"

skipped=0
for template in "${templates[@]}"; do
    for name in "${names[@]}"; do
        dir=${folder_of[$template/$name]}
        shown=$(printf '%q' "$name")
        if [[ ! -f $dir/linux/$name.pas ]]; then
            problem="not written"
            log=$dir/linux/cli.log
            report "$template, -o $shown"
            problem= log=
            continue
        fi
        warned=
        grep -q "will not compile" "$dir/linux/cli.log" && warned=1
        failed=()
        compiled "$dir/linux/$name.pas" || failed+=(Linux)
        if [[ -n $windows_flags ]] && ! compiled "$dir/win/$name.pas"; then failed+=(Windows); fi
        if [[ $template == *-unit ]] && compiled "$dir/linux/$name.pas"; then
            for mode in "${FPC_UNIT_MODES[@]}"; do
                compiled "$dir/linux/Zq_$mode.pas" || failed+=("a program in mode $mode")
            done
        fi
        if [[ -n $warned && ${#failed[@]} -eq 0 ]]; then
            if [[ -z $windows_flags ]]; then
                echo "skip $template, -o $shown: warned, compiles for Linux; Windows not tried"
                skipped=$((skipped + 1))
                continue
            fi
            problem="warned of, yet it compiles everywhere"
            log=$dir/linux/cli.log
        elif [[ -z $warned && ${#failed[@]} -gt 0 ]]; then
            problem="no warning, yet it fails: ${failed[*]}"
            log=$dir/linux/$name.pas.log
            for mode in "${FPC_UNIT_MODES[@]}"; do
                if [[ -f $dir/linux/Zq_$mode.pas.rc ]] && ! compiled "$dir/linux/Zq_$mode.pas"; then
                    log=$dir/linux/Zq_$mode.pas.log
                    break
                fi
            done
        fi
        if [[ -n $warned ]]; then shown+=": warned, fails: ${failed[*]}"; else shown+=": compiles"; fi
        report "$template, -o $shown"
        problem= log=
    done
done

[[ $failures -eq 0 ]] || exit 1
[[ $skipped -eq 0 ]] || exit 77
