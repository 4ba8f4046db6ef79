#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds corvane.exe (the native window) and corvane-cli.exe for Windows with
# MinGW-w64 and runs the test suite under Wine, the window driven by keyboard
# on an Xvfb display: for 64-bit Windows (x86_64) into build-windows/, for
# 32-bit Windows (i686) into build-windows32/. Each build has a 64-bit Wine
# prefix of its own, where the 32-bit programs run as they do on today's
# Windows. test.sh calls it once for each after the Linux builds, whose
# build/corvane-cli the round trips compare against; it also runs alone.
#
# Usage: tools/test-windows.sh [x86_64|i686]...   (default: both, 64-bit first)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 1 ]; then
    architectures=("$@")
    [ $# -gt 0 ] || architectures=(x86_64 i686)
    for architecture in "${architectures[@]}"; do
        "$0" "$architecture"
    done
    exit 0
fi
# Every Wine process of the stage with the address space laid out without
# randomisation (see cmake/mingw-w64.cmake), the stage's own tools alike.
if [ -z "${CORVANE_FIXED_LAYOUT:-}" ]; then
    CORVANE_FIXED_LAYOUT=1 exec setarch "$(uname -m)" -R "$0" "$@"
fi
case $1 in
    x86_64) build=$PWD/build-windows flavour=win64 ;;
    i686) build=$PWD/build-windows32 flavour=win32 ;;
    *) echo "usage: $0 [x86_64|i686]..." >&2; exit 2 ;;
esac
source tools/setup-debian.sh
source tests/wine_loader.sh
corvane_install_packages "${CORVANE_WINDOWS_PACKAGES[@]}"
if corvane_runs_i386_code; then
    corvane_add_i386_architecture
    corvane_install_packages "${CORVANE_WINE32_PACKAGES[@]}"
else
    echo "This kernel runs no 32-bit x86 program: Wine's 32-bit half is not installed, and no 32-bit Windows program runs."
fi
corvane_generate_locales ja_JP.UTF-8 tr_TR.UTF-8

reference=$PWD/build/corvane-cli
[ -x "$reference" ] || { echo "No Linux build/corvane-cli: the round trip does not compare the two."; reference=; }

echo "== Windows build for $1 under Wine (${build#"$PWD/"}/)"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-"$1".cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON -DCORVANE_DEVELOPER_MODE=ON -DCORVANE_BUILD_GUI=ON \
      -DCORVANE_REFERENCE_CLI="$reference"
cmake --build "$build" -j "$(nproc)"

# One wineserver for the whole run, started before ctest and with the prefix
# ready: otherwise every test program pays for starting Wine, and Wine's
# helper processes, started by the first test, hold ctest's output pipe open.
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
small_disk=$build/small-disk
stop_wine() {
    wineserver -k 2>/dev/null || true
    if mountpoint -q "$small_disk"; then umount "$small_disk"; fi
}
trap stop_wine EXIT
mkdir -p "$WINEPREFIX" "$small_disk"
wineserver -k 2>/dev/null || true # one left over from an interrupted run
wineserver -p </dev/null >/dev/null 2>&1
"$(wine_loader cmd)" cmd /c exit </dev/null >/dev/null 2>&1

# A full disk for the tests: a 256 KiB tmpfs, which Wine reaches as Z:.
if mountpoint -q "$small_disk" || mount -t tmpfs -o size=256k corvane-small-disk "$small_disk" 2>/dev/null; then
    export CORVANE_TEST_SMALL_DISK="Z:${small_disk//\//\\}"
else
    echo "Cannot mount a small tmpfs on $small_disk (not root?): the full-disk cases are skipped."
fi

# Wine's 32-bit half needs a kernel that runs 32-bit x86 code (IA32
# emulation), which some virtual machines lack: there nothing 32-bit runs,
# and what needs it is reported as skipped.
if ! "$(wine_loader "$build/tests/win32/Nothing.exe")" "$build/tests/win32/Nothing.exe" </dev/null >/dev/null 2>&1; then
    echo "SKIP: Wine cannot start $flavour programs on this machine (does its kernel run 32-bit x86 code?):"
    echo "SKIP: the $flavour tests under Wine; what is built is compiled and packaged, and checked without running it"
    export CORVANE_NO_32BIT_WINE=1
else
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
fi
tests/fpc_windows.sh "$build" "$reference" # the generated programs built for Windows (and, 32-bit, for Linux i386)

# The ZIP and the installer, made by cpack and tried as a user would; the
# 32-bit build's also over the 64-bit one's, and the other way round, when
# that build has made its installer.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
other_setup=()
if [ "$1" = i686 ] && [ -s "$PWD/build-windows/corvane-$version-win64-setup.exe" ]; then
    other_setup=("$PWD/build-windows/corvane-$version-win64-setup.exe")
fi
tests/windows_package_test.sh "$build" "$reference" "${other_setup[@]}"
echo "-- The $flavour build passed${CORVANE_NO_32BIT_WINE:+ what could run here (see SKIP above)}"
