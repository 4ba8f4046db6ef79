#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The generated programs as Windows users build them: Free Pascal compiles
# them for 64-bit Windows (-Twin64) and they run under Wine. Debian's fpc
# has no Windows run-time library, so it is built first from Debian's
# fpc-source into the build folder (a few seconds). Then, with corvane-cli.exe
# writing the Pascal files: the program and the unit round trips with the key
# piped, in every mode (fpc_round_trip.sh, fpc_unit_round_trip.sh), and the
# program on Wine's console in a tmux pane, its key typed or given through
# cmd, with "Größe €5" and "café" in code page 1252 under the OEM code pages
# 437 (en_US) and 850 (de_DE) (fpc_console.sh). The sealed program too,
# written by corvane-cli.exe under code page 1252: a Cyrillic key and text
# piped and on Wine's console, and the same file's key typed on a Linux
# terminal (fpc_sealed_console.sh); the sealed program and unit through
# their round trips and refusals in every mode (fpc_sealed_round_trip.sh);
# the set unit, filled by the reference, likewise (fpc_secrets_round_trip.sh).
#
# Usage: fpc_windows.sh BUILD_WINDOWS [REFERENCE_CLI]
#   Run by tools/test-windows.sh, with WINEPREFIX set and its wineserver up.
#   REFERENCE_CLI, the Linux corvane-cli, must write the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup-debian.sh
corvane_generate_locales en_US.UTF-8 de_DE.UTF-8 # their consoles' OEM code pages

build=$(realpath "$1")
reference=${2:-}
tests=$PWD/tests
stage_start=$SECONDS
echo "== The generated programs for Windows (fpc -Twin64) under Wine"

# The run-time library: the System unit, ObjPas and the rest (buildrtl.pp),
# and the units that modes load: MacPas (macpas), UUChar (delphiunicode). Debian's Makefiles need an
# x86_64/makefile.cpu that the package lacks, so the compiler is run here.
sources=/usr/share/fpcsrc/$(fpc -iV)/rtl
rtl=$build/fpc-rtl-win64
rm -rf "$rtl"
mkdir -p "$rtl"
flags=(-Twin64 "-FU$rtl" -Fi../inc -Fi../x86_64 -Fi../win -Fi../win/wininc -Fi../objpas -Fi../objpas/sysutils
       -Fi../objpas/classes -Fu../inc -Fu../objpas -Fu../win -Fu../x86_64 -Fu../objpas/classes)
if ! (cd "$sources/win64" &&
      fpc "${flags[@]}" -Us -Sg system.pp &&
      fpc "${flags[@]}" ../objpas/objpas.pp &&
      fpc "${flags[@]}" buildrtl.pp &&
      fpc "${flags[@]}" ../inc/macpas.pp &&
      fpc "${flags[@]}" ../inc/uuchar.pp) >"$rtl/build.log" 2>&1; then
    tail -n 20 "$rtl/build.log"
    echo "FAIL: the Windows run-time library of Free Pascal could not be built from $sources"
    exit 1
fi
echo "Windows run-time library built in $((SECONDS - stage_start)) s"

export CORVANE_FPC_FLAGS="-Twin64 -Fu$rtl"
cli=$build/corvane-cli.exe
failed=0
CORVANE_PROGRAM_EMULATOR=wine "$tests/fpc_round_trip.sh" "$cli" "$build/corvane.dat" "$reference" wine || failed=1
CORVANE_PROGRAM_EMULATOR=wine "$tests/fpc_unit_round_trip.sh" "$cli" wine || failed=1
for locale in "-u LC_ALL LANG=en_US.UTF-8" LC_ALL=de_DE.UTF-8; do
    echo "-- Wine's console under ${locale#-u LC_ALL }"
    CORVANE_TEXT_CODE_PAGE=CP1252 CORVANE_PROGRAM_EMULATOR="env $locale wine" \
        "$tests/fpc_console.sh" "$cli" café 'Größe €5' wine || failed=1
done
# The sealed files as corvane-cli.exe writes them under code page 1252,
# which holds no Cyrillic letter: they print right on Wine's console, and
# the same file built for Linux opens with the key typed at a terminal.
sealer=("$tests/corvane_cli_sealer.sh" env LC_ALL=C.UTF-8 wine "$cli" --)
echo "-- The sealed program from corvane-cli.exe (code page 1252), Cyrillic key and text piped and on Wine's console"
"$tests/fpc_sealed_console.sh" data/corvane-sealed.dat "${sealer[@]}" || failed=1
echo "-- The sealed program and unit from corvane-cli.exe, built for Windows: round trips, refusals, every mode"
CORVANE_PROGRAM_EMULATOR=wine CORVANE_SEALED_EMPTY_REFUSED=1 \
    "$tests/fpc_sealed_round_trip.sh" data/corvane-sealed.dat data/corvane-sealed-unit.dat "${sealer[@]}" || failed=1
echo "-- The same files built for Linux, the key typed on a terminal"
env -u CORVANE_FPC_FLAGS -u CORVANE_PROGRAM_EMULATOR \
    "$tests/fpc_sealed_console.sh" data/corvane-sealed.dat "${sealer[@]}" || failed=1
echo "-- The set unit from the reference generator, built for Windows: round trips, refusals, every mode"
CORVANE_PROGRAM_EMULATOR=wine "$tests/fpc_secrets_round_trip.sh" data/corvane-secrets-unit.dat || failed=1

echo "The generated programs for Windows took $((SECONDS - stage_start)) s"
[[ $failed -eq 0 ]]
