#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds corvane.exe (the native window) and corvane-cli.exe for 64-bit
# Windows with MinGW-w64 into build-windows/ and runs the test suite there
# under Wine, the window driven by keyboard on an Xvfb display. test.sh calls it
# after the Linux builds, whose build/corvane-cli the round trip compares
# against; it also runs alone.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup-debian.sh
corvane_install_packages "${CORVANE_WINDOWS_PACKAGES[@]}"
corvane_generate_locales ja_JP.UTF-8 tr_TR.UTF-8

build=$PWD/build-windows
reference=$PWD/build/corvane-cli
[ -x "$reference" ] || { echo "No Linux build/corvane-cli: the round trip does not compare the two."; reference=; }

echo "== Windows build under Wine (build-windows/)"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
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
wine cmd /c exit </dev/null >/dev/null 2>&1

# A full disk for the tests: a 256 KiB tmpfs, which Wine reaches as Z:.
if mountpoint -q "$small_disk" || mount -t tmpfs -o size=256k corvane-small-disk "$small_disk" 2>/dev/null; then
    export CORVANE_TEST_SMALL_DISK="Z:${small_disk//\//\\}"
else
    echo "Cannot mount a small tmpfs on $small_disk (not root?): the full-disk cases are skipped."
fi

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
tests/fpc_windows.sh "$build" "$reference" # the generated programs built for Windows

# The ZIP and the installer, made by cpack and tried as a user would.
tests/windows_package_test.sh "$build" "$reference"
