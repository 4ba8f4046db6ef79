#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The generated programs as Windows users build them: Free Pascal compiles
# them for the Windows build's processor, 64-bit (-Twin64) or 32-bit
# (-Pi386 -Twin32), and they run under Wine; a 32-bit build's stage also
# builds them for Linux i386 (static, -Pi386 -Tlinux), which run natively,
# or under qemu-i386-static on a kernel that runs no 32-bit x86 code.
# Debian's fpc has neither the i386 compiler nor these targets' run-time
# units: fpc_targets.sh builds them from Debian's fpc-source into the build
# folder once. Then, with corvane-cli.exe writing the Pascal files: the
# program and the unit round trips with the key piped, in every mode
# (fpc_round_trip.sh, fpc_unit_round_trip.sh), and the program on Wine's
# console in a tmux pane, its key typed or given through cmd, with
# "Größe €5" and "café" in code page 1252 under the OEM code pages 437
# (en_US) and 850 (de_DE) (fpc_console.sh). The sealed program too, written
# by corvane-cli.exe under code page 1252: a Cyrillic key and text piped and
# on Wine's console, and the same file's key typed on a Linux terminal
# (fpc_sealed_console.sh); the sealed program and unit through their round
# trips and refusals in every mode (fpc_sealed_round_trip.sh); the set unit,
# filled by the reference, likewise (fpc_secrets_round_trip.sh). Those
# round trips run twice, with the SHA-256 block step on the SHA
# instructions and with the portable one (CORVANE_SHA256_STEP), and so does
# the SHA-256 piece alone (fpc_sha256_step.sh). The Linux i386 programs go
# through the same round trips and the terminal's prompt.
# Every target's programs must give back the bytes that the tables hold,
# so all targets give back the same bytes.
#
# Usage: fpc_windows.sh BUILD_WINDOWS [REFERENCE_CLI]
#        fpc_windows.sh --i386 FOLDER REFERENCE_CLI
#   Run by tools/test-windows.sh, with WINEPREFIX set and its wineserver up.
#   --i386: no Windows build, on a machine whose Wine runs no 32-bit program
#   (test.sh): the i386 targets' compilers and units in FOLDER, the files
#   written by the Linux corvane-cli, compiled for i386-win32 and run for
#   i386-linux.
#   REFERENCE_CLI, the Linux corvane-cli, must write the same files.
#   CORVANE_NO_32BIT_WINE=1: Wine cannot start 32-bit programs here; the
#   i386-win32 programs are then compiled in every mode but not run, and the
#   Linux corvane-cli (REFERENCE_CLI) writes the Linux i386 ones.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup-debian.sh
source tests/fpc_targets.sh
source tests/fpc_case_files.sh # the modes
source tests/wine_loader.sh
corvane_generate_locales en_US.UTF-8 de_DE.UTF-8 # their consoles' OEM code pages

i386_only=
if [[ ${1:-} == --i386 ]]; then
    i386_only=1
    shift
    mkdir -p "$1"
    export CORVANE_NO_32BIT_WINE=1
fi
build=$(realpath "$1")
reference=${2:-}
tests=$PWD/tests
# The templates the build assembled: beside corvane-cli.exe, or for --i386
# beside the Linux corvane-cli.
if [[ -n $i386_only ]]; then
    data=$(dirname "$(realpath "$reference")")
else
    data=$build
fi
stage_start=$SECONDS
failed=0
cli=$build/corvane-cli.exe
wine=$(wine_loader "$cli") # also for the generated programs, built for the same processor
export PATH
PATH=$(fpc_target_path "$build")
case ${i386_only:+i386}$(file -b "$cli" 2>/dev/null) in
    i386*) windows_target=i386-win32 linux_target=i386-linux ;;
    *x86-64*) windows_target=x86_64-win64 linux_target= ;;
    *80386*) windows_target=i386-win32 linux_target=i386-linux ;;
    *) echo "FAIL: $cli is no Windows program for x64 or x86"; exit 1 ;;
esac
windows_flags=$(fpc_target_flags "$build" "$windows_target")
echo "Free Pascal for $windows_target${linux_target:+ and $linux_target} ready in $((SECONDS - stage_start)) s"

# A round trip of the sealed templates once with each SHA-256 block step
# (CORVANE_SHA256_STEP, fpc_case_files.sh): the half of the instructions is
# skipped (77), not failed, where the programs find no SHA instructions.
both_steps() { # COMMAND...
    local step status
    for step in instructions portable; do
        echo "-- SHA-256 block step: $step"
        status=0
        env CORVANE_SHA256_STEP=$step "$@" || status=$?
        [[ $status -eq 0 || ($status -eq 77 && $step == instructions) ]] || failed=1
    done
}

# The generated files, compiled for Windows and run under Wine.
windows_suites() {
    echo "== The generated programs for Windows (fpc $windows_flags) under Wine"
    export CORVANE_FPC_FLAGS=$windows_flags
    CORVANE_PROGRAM_EMULATOR=$wine "$tests/fpc_round_trip.sh" "$cli" "$build/corvane.dat" "$reference" "$wine" || failed=1
    CORVANE_PROGRAM_EMULATOR=$wine "$tests/fpc_unit_round_trip.sh" "$cli" "$wine" || failed=1
    for locale in "-u LC_ALL LANG=en_US.UTF-8" LC_ALL=de_DE.UTF-8; do
        echo "-- Wine's console under ${locale#-u LC_ALL }"
        CORVANE_TEXT_CODE_PAGE=CP1252 CORVANE_PROGRAM_EMULATOR="env $locale $wine" \
            "$tests/fpc_console.sh" "$cli" café 'Größe €5' "$wine" || failed=1
    done
    # The sealed files as corvane-cli.exe writes them under code page 1252,
    # which holds no Cyrillic letter: they print right on Wine's console, and
    # the same file built for Linux opens with the key typed at a terminal.
    local sealer=("$tests/corvane_cli_sealer.sh" env LC_ALL=C.UTF-8 "$wine" "$cli" --)
    echo "-- The sealed program from corvane-cli.exe (code page 1252), Cyrillic key and text piped and on Wine's console"
    CORVANE_PROGRAM_EMULATOR=$wine "$tests/fpc_sealed_console.sh" "$data"/corvane-sealed.dat "${sealer[@]}" || failed=1
    echo "-- The sealed program and unit from corvane-cli.exe, built for Windows: round trips, refusals, every mode"
    both_steps env CORVANE_PROGRAM_EMULATOR="$wine" CORVANE_SEALED_EMPTY_REFUSED=1 \
        "$tests/fpc_sealed_round_trip.sh" "$data"/corvane-sealed.dat "$data"/corvane-sealed-unit.dat "${sealer[@]}"
    echo "-- The same files built for Linux, the key typed on a terminal"
    env -u CORVANE_FPC_FLAGS -u CORVANE_PROGRAM_EMULATOR \
        "$tests/fpc_sealed_console.sh" "$data"/corvane-sealed.dat "${sealer[@]}" || failed=1
    echo "-- The set unit from the reference generator, built for Windows: round trips, refusals, every mode"
    both_steps env CORVANE_PROGRAM_EMULATOR="$wine" "$tests/fpc_secrets_round_trip.sh" "$data"/corvane-secrets-unit.dat
    echo "-- The sealed templates' SHA-256 alone, built for Windows"
    both_steps env CORVANE_PROGRAM_EMULATOR="$wine" "$tests/fpc_sha256_step.sh"
}

# Where Wine runs no 32-bit program, every template's output still compiles
# for Windows with warnings, notes and hints as errors, in every mode.
windows_compile_only() {
    echo "== The generated files compiled for Windows (fpc $windows_flags), not run: Wine runs no 32-bit program here"
    echo "SKIP: the i386-win32 round trips, consoles and refusals"
    [[ -x $reference ]] || { echo "SKIP: no Linux corvane-cli to write the files"; return; }
    local work mode name
    work=$(mktemp -d)
    printf 'Grüße, ñandú €' >"$work/msg.txt"
    printf 'clave' >"$work/key.txt"
    mkdir -p "$work/program" "$work/unit/src" "$work/sealed" "$work/sealed-unit/src" "$work/set/src"
    (cd "$work" && "$reference" -o program/Demo -f msg.txt -k key.txt &&
        "$reference" -o unit/src/Secret --unit -f msg.txt -k key.txt &&
        "$tests/corvane_cli_sealer.sh" "$reference" -- seal --key-file key.txt --message-file msg.txt --kind T \
            --iterations 1000 --fill "$data/corvane-sealed.dat" Demo --output sealed/Demo.pas &&
        "$tests/corvane_cli_sealer.sh" "$reference" -- seal --key-file key.txt --message-file msg.txt --kind T \
            --iterations 1000 --fill "$data/corvane-sealed-unit.dat" Secret --output sealed-unit/src/Secret.pas &&
        "$tests/corvane_cli_sealer.sh" "$reference" -- seal-set --key-file key.txt --secret Greeting=msg.txt \
            --secret-bytes Raw=key.txt --iterations 1000 --fill "$data/corvane-secrets-unit.dat" Secret \
            --output set/src/Secret.pas) >"$work/write.log" 2>&1 ||
        { sed 's/^/  | /' "$work/write.log"; echo "FAIL: the files could not be written"; failed=1; return; }
    # The sealed ones also with their portable SHA-256 step alone.
    for name in program unit sealed sealed-unit set sealed:portable sealed-unit:portable set:portable; do
        local folder=${name%:portable} step=() shown=$name
        [[ $name == *:portable ]] && step=(-dCORVANE_SHA256_PORTABLE) shown="$folder, portable SHA-256 step,"
        local modes=("${FPC_UNIT_MODES[@]}")
        [[ $folder == program || $folder == sealed ]] && modes=("${FPC_PROGRAM_MODES[@]}")
        for mode in "${modes[@]}"; do
            # shellcheck disable=SC2086 # the flags are words
            local file=Demo.pas
            [[ -e $work/$folder/$file ]] || file=src/Secret.pas
            if (cd "$work/$folder" && fpc -B -Sewnh $windows_flags "${step[@]}" -M"$mode" -FU. "$file") \
                >"$work/fpc.log" 2>&1; then
                echo "ok   $shown compiles for i386-win32 (mode $mode)"
            else
                echo "FAIL $shown does not compile for i386-win32 (mode $mode)"
                sed 's/^/  | /' "$work/fpc.log"
                failed=1
            fi
        done
    done
    rm -rf "$work"
}

# The generated files compiled for Linux i386, static, and run on this
# machine's kernel, or through qemu-i386-static where it runs no 32-bit code.
linux_suites() {
    local flags emulator=() generator=("$cli") generator_emulator=("$wine") sealer
    flags=$(fpc_target_flags "$build" "$linux_target")
    printf 'program Probe;\nbegin\nend.\n' >"$build/fpc-probe.pas"
    # shellcheck disable=SC2086
    (cd "$build" && fpc $flags -oi386-probe fpc-probe.pas >/dev/null)
    if ! "$build/i386-probe" 2>/dev/null; then
        command -v qemu-i386-static >/dev/null ||
            { echo "SKIP: this kernel runs no 32-bit x86 program, and qemu-i386-static is missing"; return; }
        emulator=(qemu-i386-static)
    fi
    if [[ -n ${CORVANE_NO_32BIT_WINE:-} ]]; then
        [[ -x $reference ]] || { echo "SKIP: the Linux i386 programs: no corvane-cli that runs here"; return; }
        generator=("$reference") generator_emulator=()
    fi
    sealer=("$tests/corvane_cli_sealer.sh" "${generator_emulator[@]}" "${generator[@]}" --)
    echo "== The generated programs for Linux i386 (fpc $flags)${emulator:+, run by ${emulator[*]}}"
    export CORVANE_FPC_FLAGS=$flags CORVANE_PROGRAM_EMULATOR=${emulator[*]}
    "$tests/fpc_round_trip.sh" "${generator[@]}" "$data"/corvane.dat "$reference" "${generator_emulator[@]}" || failed=1
    "$tests/fpc_unit_round_trip.sh" "${generator[@]}" "${generator_emulator[@]}" || failed=1
    # The terminal shows UTF-8: the Linux corvane-cli writes the program.
    if [[ -x $reference ]]; then
        "$tests/fpc_console.sh" "$reference" café 'Größe €5' || failed=1
    else
        echo "SKIP: the Linux i386 program on a terminal: no Linux corvane-cli"
    fi
    "$tests/fpc_sealed_console.sh" "$data"/corvane-sealed.dat "${sealer[@]}" || failed=1
    both_steps env CORVANE_SEALED_EMPTY_REFUSED=1 \
        "$tests/fpc_sealed_round_trip.sh" "$data"/corvane-sealed.dat "$data"/corvane-sealed-unit.dat "${sealer[@]}"
    both_steps "$tests/fpc_secrets_round_trip.sh" "$data"/corvane-secrets-unit.dat
    both_steps "$tests/fpc_sha256_step.sh"
    unset CORVANE_FPC_FLAGS CORVANE_PROGRAM_EMULATOR
}

if [[ -n ${CORVANE_NO_32BIT_WINE:-} ]]; then
    windows_compile_only
else
    windows_suites
fi
[[ -z $linux_target ]] || linux_suites

echo "The generated programs took $((SECONDS - stage_start)) s"
[[ $failed -eq 0 ]]
