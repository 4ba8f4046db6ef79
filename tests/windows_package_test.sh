#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows packages as a user gets them, under Wine: cpack makes the ZIP
# and the installer; the install folder holds exactly the programs, the
# templates, the CR LF texts and the manual, its programs stripped and
# linked to their debug files; the ZIP, unpacked into a folder with a space
# and a non-ASCII letter, gives the Linux corvane-cli's .pas files byte for
# byte from another folder; the installer, run silently in a fresh Wine
# prefix, installs for the user with a Start menu link and an uninstall key,
# changes nothing else (PATH included) and is removed again by its silent
# uninstaller; both programs' version resources, icons and manifests read
# back as Windows reads them; the installed corvane.exe passes the window
# test from a folder given with /D=. The packages are named win64 or win32
# after the programs' processor, which the README inside names too. Given
# the other build's installer (OTHER_SETUP, 32-bit for a 64-bit build or the
# other way round), each installed over the other in the same per-user
# folder leaves exactly the second one's files, and its uninstaller then
# leaves the prefix as it was. CORVANE_NO_32BIT_WINE=1 (Wine cannot start
# the build's programs here): only what needs no Wine is checked.
#
#   tests/windows_package_test.sh BUILD_DIR [LINUX_CORVANE_CLI [OTHER_SETUP]]
#
# BUILD_DIR is the Windows build (tools/test-windows.sh), with its Wine
# prefix BUILD_DIR/wineprefix; the fresh prefix is BUILD_DIR/installer-prefix.
set -euo pipefail

tests=$(cd "$(dirname "$0")" && pwd)
source "$tests/wine_loader.sh"
build=$(cd "$1" && pwd)
reference=${2:-}
other_setup=${3:-}
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
[ -n "$version" ] || { echo "No project version in $build/CMakeCache.txt" >&2; exit 1; }
objdump=$(cache_value CMAKE_OBJDUMP)
objcopy=$(cache_value CMAKE_OBJCOPY)
# The processor of a Windows program, as its PE header names it to the
# objdump of the build that made it (by default this one's): each reads
# only its own processor's programs.
pe_format() { "${2:-$objdump}" -f "$1" | sed -n 's/.*file format //p'; }
case $(pe_format "$build/corvane-cli.exe") in
    pei-x86-64) flavour=win64 other_flavour=win32 program_format=pei-x86-64 ;;
    pei-i386) flavour=win32 other_flavour=win64 program_format=pei-i386 ;;
    *) echo "$build/corvane-cli.exe is no Windows program for x86 or x64" >&2; exit 1 ;;
esac
zip=$build/corvane-$version-$flavour.zip
setup=$build/corvane-$version-$flavour-setup.exe
version_probe=$build/tests/win32/VersionProbe.exe
window_probe=$build/tests/win32/WindowProbe.exe
scratch=$build/package-test
fresh_prefix=$build/installer-prefix
installed_files=(LICENSE.txt README.txt corvane-cli.exe corvane-cli.html corvane.exe sealed-format.md)
# Every template the build assembles, from its skeleton.
for skeleton in "$tests"/../data/templates/*.dat.in; do
    installed_files+=("$(basename "$skeleton" .in)")
done

export WINEARCH=win64 WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY

fail() { echo "FAIL: $*" >&2; exit 1; }
# A command that fails outside a check names itself, rather than ending the
# test without a word.
set -E
trap 'echo "FAIL: line $LINENO: \"$BASH_COMMAND\" exited with status $?" >&2' ERR
step() { echo "-- [${SECONDS}s] $*"; }
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
# Runs a Windows program on $WINEPREFIX; its output without CR.
run() { "$(wine_loader "$1")" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
listing() { (cd "$1" && LC_ALL=C ls -A); }
expect_listing() {
    local folder=$1 actual expected
    shift
    actual=$(listing "$folder")
    expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
    [ "$actual" = "$expected" ] || fail "$folder holds:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
}

stop_fresh_prefix() { [ -d "$fresh_prefix" ] && WINEPREFIX=$fresh_prefix wineserver -k 2>/dev/null; return 0; }
trap stop_fresh_prefix EXIT

rm -rf "$scratch"
mkdir -p "$scratch"

step "cpack makes the ZIP and the installer"
rm -f "$zip" "$setup"
started=$(date +%s%N)
(cd "$build" && cpack -G "ZIP;NSIS" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack"; }
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
[ -s "$zip" ] && [ -s "$setup" ] || fail "cpack made no $zip or $setup"
# A 32-bit installer runs on 32-bit Windows, where a 64-bit one cannot start.
[ "$(pe_format "$setup")" = "$program_format" ] || fail "$setup is $(pe_format "$setup"), not $program_format"
echo "   packaging took $((elapsed_ms / 1000)).$(printf %03d $((elapsed_ms % 1000))) s"
stat -c '   %n: %s bytes' "$zip" "$setup"

step "the install folder: programs, templates, CR LF texts and the manual; nothing else"
install_dir=$scratch/install
cmake --install "$build" --prefix "$install_dir" >/dev/null
expect_listing "$install_dir" "${installed_files[@]}"
for text in LICENSE.txt README.txt; do
    lines=$(wc -l <"$install_dir/$text")
    [ "$lines" -gt 1 ] && [ "$(grep -c $'\r$' "$install_dir/$text")" -eq "$lines" ] &&
        [ "$(tail -c1 "$install_dir/$text" | od -An -c | tr -d ' ')" = '\n' ] || fail "$text: not all lines end in CR LF"
done
grep -q "MIT" "$install_dir/LICENSE.txt" || fail "LICENSE.txt holds no MIT licence"
grep -qF 'corvane-cli.exe' "$install_dir/README.txt" && grep -qF 'PATH' "$install_dir/README.txt" ||
    fail "README.txt does not say how to call corvane-cli.exe"
grep -qF "($flavour)" <(head -n1 "$install_dir/README.txt") &&
    grep -qF "corvane-$version-$flavour-setup.exe /S" "$install_dir/README.txt" ||
    fail "README.txt does not say that it is the $flavour build"
for section in NAME SYNOPSIS OPTIONS EXAMPLES; do
    grep -qF "<a name=\"$section\"></a>" "$install_dir/corvane-cli.html" || fail "corvane-cli.html has no $section"
done
grep -q CreationDate "$install_dir/corvane-cli.html" && fail "corvane-cli.html carries the time it was made"

step "the installed programs are $flavour's, stripped, and name their debug files by name and checksum"
for program in corvane.exe corvane-cli.exe; do
    [ "$(pe_format "$install_dir/$program")" = "$program_format" ] ||
        fail "$program is $(pe_format "$install_dir/$program") in the $flavour package"
    sections=$("$objdump" -h "$install_dir/$program")
    grep -q ' \.debug_' <<<"$sections" && fail "$program still holds debug sections"
    "$objdump" -h "$build/$program.debug" | grep -q ' \.debug_info ' ||
        fail "$build/$program.debug holds no debug information"
    # (Given one file, objcopy would rewrite it.)
    "$objcopy" --dump-section .gnu_debuglink="$scratch/debuglink" "$install_dir/$program" \
        "$scratch/copy.exe" ||
        fail "$program has no .gnu_debuglink"
    # The link: the file's name, padded with NULs, then the CRC-32 of its
    # contents, which gzip's trailer also carries (both little-endian).
    link_size=$(stat -c %s "$scratch/debuglink")
    link_name=$(head -c $((link_size - 4)) "$scratch/debuglink" | tr -d '\0')
    link_crc=$(tail -c 4 "$scratch/debuglink" | od -An -tx4 | tr -d ' ')
    debug_crc=$(gzip -c "$build/$program.debug" | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' ')
    [ "$link_name" = "$program.debug" ] && [ "$link_crc" = "$debug_crc" ] ||
        fail "$program links $link_name with CRC $link_crc; expected $program.debug with CRC $debug_crc"
done
ls -l "$install_dir"/*.exe "$build"/*.exe.debug | awk '{ print "   " $9 ": " $5 " bytes" }'

step "the ZIP holds that folder, unpacked into a folder with a space and a non-ASCII letter"
unpacked="$scratch/Programas Año"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
expect_listing "$unpacked" "corvane-$version-$flavour"
unpacked+=/corvane-$version-$flavour
diff -r "$install_dir" "$unpacked" || fail "the ZIP's folder differs from the install folder"

if [ -n "${CORVANE_NO_32BIT_WINE:-}" ]; then
    echo "SKIP: Wine runs no $flavour program here: the packages' programs, resources and installers are not run"
    exit 0
fi

step "the unpacked corvane-cli.exe, started from another folder, finds both templates; .pas as on Linux"
export WINEPREFIX=$build/wineprefix
mkdir -p "$scratch/work" "$scratch/linux"
printf 'Nos vemos al amanecer, se\xc3\xb1or \xe2\x82\xac' >"$scratch/work/msg.txt"
printf 'clave de prueba\n' >"$scratch/work/key.txt"
cp "$scratch/work/msg.txt" "$scratch/work/key.txt" "$scratch/linux/"
for args in "-o Demo" "-o Secret --unit"; do
    # shellcheck disable=SC2086 # the options are words
    (cd "$scratch/work" && "$(wine_loader "$unpacked/corvane-cli.exe")" "$(windows_path "$unpacked/corvane-cli.exe")" $args -f msg.txt -k key.txt \
        </dev/null >"$scratch/cli.log" 2>&1) || { cat "$scratch/cli.log" >&2; fail "corvane-cli.exe $args"; }
    output=${args#-o }
    output=${output%% *}.pas
    [ -s "$scratch/work/$output" ] || fail "corvane-cli.exe $args wrote no $output"
    if [ -n "$reference" ]; then
        # shellcheck disable=SC2086
        (cd "$scratch/linux" && "$reference" $args -f msg.txt -k key.txt)
        cmp "$scratch/work/$output" "$scratch/linux/$output" || fail "$output differs from the Linux corvane-cli's"
    fi
done
[ -n "$reference" ] || echo "   (no Linux corvane-cli given: the .pas files are not compared)"

step "the version resources, icons and manifests as Windows reads them"
for program in corvane.exe corvane-cli.exe; do
    resources=$(run "$version_probe" "$(windows_path "$unpacked/$program")") || fail "$program: no version resource"
    for line in "fixed=$version.0" "product-fixed=$version.0" "FileVersion=$version" "ProductVersion=$version" \
                "ProductName=Corvane" "OriginalFilename=$program" "InternalName=${program%.exe}" "icons=1"; do
        grep -qxF "$line" <<<"$resources" || fail "$program: no \"$line\" in:"$'\n'"$resources"
    done
    grep -Eq '^FileDescription=Corvane.{8,}' <<<"$resources" &&
        grep -Eq '^LegalCopyright=Copyright \(c\) [0-9]{4} .+\. MIT License\.$' <<<"$resources" ||
        fail "$program: description or copyright:"$'\n'"$resources"
done
# Each setting read where Windows looks for it: an element under the wrong
# parent is silently ignored.
manifest_settings() {
    python3 -c '
import sys, xml.etree.ElementTree as tree
v1, v3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
root = tree.fromstring(sys.stdin.read().split("manifest:\n", 1)[1].strip().strip("\0"))
level = root.find(f"{v3}trustInfo/{v3}security/{v3}requestedPrivileges/{v3}requestedExecutionLevel")
print("level=" + (level.get("level") if level is not None else ""))
for setting in root.iterfind(f"{v3}application/{v3}windowsSettings/*"):
    print(setting.tag.rsplit("}", 1)[1] + "=" + (setting.text or "").strip())
'
}
for program in corvane.exe corvane-cli.exe; do
    settings=$(run "$version_probe" "$(windows_path "$unpacked/$program")" | manifest_settings) ||
        fail "$program: its manifest does not parse"
    for line in level=asInvoker longPathAware=true; do
        grep -qxF "$line" <<<"$settings" || fail "$program's manifest: no \"$line\" in:"$'\n'"$settings"
    done
done
grep -qxF dpiAware=true <<<"$(run "$version_probe" "$(windows_path "$unpacked/corvane.exe")" | manifest_settings)" ||
    fail "corvane.exe's manifest does not declare itself aware of the display's resolution"

setup_resources=$(run "$version_probe" "$(windows_path "$setup")") || fail "the installer has no version resource"
# It asks for no elevation: a per-user install needs no administrator.
grep -qxF "ProductVersion=$version" <<<"$setup_resources" && grep -qxF "fixed=$version.0" <<<"$setup_resources" &&
    grep -q '<requestedExecutionLevel level="asInvoker"' <<<"$setup_resources" ||
    fail "the installer's version resource:"$'\n'"$setup_resources"

step "a fresh Wine prefix for the installer"
rm -rf "$fresh_prefix"
export WINEPREFIX=$fresh_prefix
# No Gecko or Mono to offer, and no menu entries for the host's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
"$(wine_loader cmd)" cmd /c exit </dev/null >/dev/null 2>&1
# The new prefix is set up by programs that may still run after cmd has
# returned; what follows reads its folders and registry.
wineserver -w
drive_c=$fresh_prefix/drive_c
local_appdata=$drive_c/users/$(run cmd /c 'echo %USERNAME%')/AppData
programs=$local_appdata/Local/Programs/Corvane
start_menu_link="$local_appdata/Roaming/Microsoft/Windows/Start Menu/Programs/Corvane.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane'
# Everything the installer could touch: the files of drive C: (the
# temporary folder apart, where the uninstaller runs from a copy of itself
# that is left for the next reboot to remove), the user's registry and the
# machine's program lists and environment; apart from the keys that Wine itself
# fills in or rewrites as programs run (its temporary system parameters, the
# network cards, the service lists).
temp_dir=$(winepath -u "$(run cmd /c 'echo %TEMP%')")
temp_dir=./${temp_dir#*/c:/}
registry() {
    local keys
    keys=$(run reg query "$1" /s) || fail "reg query $1 /s failed"
    awk -v RS= -v ORS='\n\n' \
        '!/^[^\n]*(\\Wine\\Temporary System Parameters|\\NetworkCards|\\RunServices)/' <<<"$keys"
}
snapshot() {
    (cd "$drive_c" && find . -path "${temp_dir%/}" -prune -o -printf '%p %y %s\n' | LC_ALL=C sort)
    registry HKCU
    registry 'HKLM\Software\Microsoft\Windows\CurrentVersion'
    registry 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
}
environment() {
    run reg query 'HKCU\Environment' /s || true
    run reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /s
}
snapshot >"$scratch/before.txt"
environment >"$scratch/environment-before.txt"

step "the installer, silent: the files, the Start menu link and the uninstall key for the user"
run "$(windows_path "$setup")" /S || fail "the installer failed"
wineserver -w
expect_listing "$programs" "${installed_files[@]}" Uninstall.exe
for file in "${installed_files[@]}"; do
    cmp "$unpacked/$file" "$programs/$file" || fail "installed $file differs from the ZIP's"
done
[ -s "$start_menu_link" ] || fail "no Start menu link $start_menu_link"
grep -aqF 'Local\Programs\Corvane\corvane.exe' "$start_menu_link" || fail "the Start menu link does not start corvane.exe"
key=$(run reg query "$uninstall_key") || fail "no uninstall key $uninstall_key"
install_location='C:\users\'"${local_appdata#"$drive_c/users/"}"'\Local\Programs\Corvane'
install_location=${install_location//\//\\}
for line in "DisplayName REG_SZ Corvane" "DisplayVersion REG_SZ $version" "Publisher REG_SZ The Corvane developers" \
            "InstallLocation REG_SZ $install_location" "UninstallString REG_SZ \"$install_location\\Uninstall.exe\"" \
            "QuietUninstallString REG_SZ \"$install_location\\Uninstall.exe\" /S" \
            "DisplayIcon REG_SZ $install_location\\corvane.exe,0"; do
    grep -qxF "$line" <<<"$(sed -E 's/^ +//; s/ {4}/ /g' <<<"$key")" || fail "no \"$line\" in:"$'\n'"$key"
done
size_kib=$(($(sed -n 's/^ *EstimatedSize *REG_DWORD *//p' <<<"$key")))
actual_kib=$(($(cat "$programs"/* | wc -c) / 1024))
[ "$size_kib" -ge "$actual_kib" ] && [ "$size_kib" -le $((actual_kib + 16)) ] ||
    fail "EstimatedSize $size_kib KiB for $actual_kib KiB of files"
environment | cmp -s - "$scratch/environment-before.txt" || fail "the installer changed the environment (PATH)"
[ "$(run "$(windows_path "$programs/corvane-cli.exe")" --version)" = "corvane-cli $version" ] ||
    fail "installed corvane-cli.exe --version: $(run "$(windows_path "$programs/corvane-cli.exe")" --version)"

step "the uninstaller, silent, removes the folder, the link and the key, and nothing else"
run "$(windows_path "$programs/Uninstall.exe")" /S || fail "the uninstaller failed"
wineserver -w
[ ! -e "$programs" ] || fail "$programs is still there: $(listing "$programs")"
[ ! -e "$start_menu_link" ] || fail "the Start menu link is still there"
run reg query "$uninstall_key" >/dev/null && fail "the uninstall key is still there"
snapshot >"$scratch/after.txt"
diff "$scratch/before.txt" "$scratch/after.txt" || fail "the prefix is not as it was before the installer"

# One installer over the other in the same folder: the second one's files
# exactly, one Start menu link and one uninstall key, and its uninstaller
# leaves the prefix as it was before the first.
install_over() { # FIRST_SETUP SECOND_SETUP SECOND_FORMAT SECOND_OBJDUMP [SECOND_UNPACKED]
    run "$(windows_path "$1")" /S || fail "$(basename "$1") failed"
    wineserver -w
    run "$(windows_path "$2")" /S || fail "$(basename "$2") over $(basename "$1") failed"
    wineserver -w
    expect_listing "$programs" "${installed_files[@]}" Uninstall.exe
    for program in corvane.exe corvane-cli.exe Uninstall.exe; do
        [ "$(pe_format "$programs/$program" "$4")" = "$3" ] ||
            fail "after $(basename "$2") over $(basename "$1"), $program is $(pe_format "$programs/$program" "$4")"
    done
    if [ -n "${5:-}" ]; then
        for file in "${installed_files[@]}"; do
            cmp -s "$5/$file" "$programs/$file" || fail "after $(basename "$2") over $(basename "$1"), $file is not its"
        done
    fi
    [ "$(run reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' | grep -c '\\Corvane$')" = 1 ] ||
        fail "not exactly one uninstall key after $(basename "$2") over $(basename "$1")"
    [ "$(run "$(windows_path "$programs/corvane-cli.exe")" --version)" = "corvane-cli $version" ] ||
        fail "corvane-cli.exe does not run after $(basename "$2") over $(basename "$1")"
    run "$(windows_path "$programs/Uninstall.exe")" /S || fail "the uninstaller failed"
    wineserver -w
    snapshot >"$scratch/after.txt"
    diff "$scratch/before.txt" "$scratch/after.txt" ||
        fail "$(basename "$2") over $(basename "$1"), uninstalled, left the prefix changed"
}
if [ -n "$other_setup" ]; then
    [ -s "$other_setup" ] || fail "no other installer $other_setup"
    other_format=pei-x86-64 other_triplet=x86_64-w64-mingw32
    [ "$other_flavour" = win32 ] && other_format=pei-i386 other_triplet=i686-w64-mingw32
    other_objdump=$(sed -n 's/^CMAKE_OBJDUMP:[A-Z]*=//p' "$(dirname "$other_setup")/CMakeCache.txt" 2>/dev/null || true)
    other_objdump=${other_objdump:-$other_triplet-objdump}
    step "the $other_flavour installer, then this $flavour one over it, in the same folder; and the other way round"
    install_over "$other_setup" "$setup" "$program_format" "$objdump" "$unpacked"
    install_over "$setup" "$other_setup" "$other_format" "$other_objdump"
else
    echo "SKIP: no $other_flavour installer given: one installed over the other is not tried"
fi

step "installed with /D= into a folder with a space and a non-ASCII letter, corvane.exe passes the window test"
chosen="$drive_c/Programas Año/Corvane"
# /D= comes last and unquoted: through cmd, whose command line is passed on as it is.
run cmd /c "$(windows_path "$setup") /S /D=C:\\Programas Año\\Corvane" || fail "the installer failed with /D="
wineserver -w
expect_listing "$chosen" "${installed_files[@]}" Uninstall.exe
# The window test copies the programs into a folder of its own, with a space
# in its name but only ASCII letters, which xdotool types into the save dialog.
CORVANE_WINDOW_TEST_SCRATCH="$scratch/window test" "$tests/win32_window_test.sh" "$chosen" "$window_probe"
# A file of the user's in the folder: the uninstaller leaves it, and the folder.
printf 'mine\n' >"$chosen/notes.txt"
run "$(windows_path "$chosen/Uninstall.exe")" /S || fail "the uninstaller failed"
wineserver -w
expect_listing "$chosen" notes.txt
run reg query "$uninstall_key" >/dev/null && fail "the uninstall key is still there"

echo "All Windows package tests passed in ${SECONDS}s"
