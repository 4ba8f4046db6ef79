#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building and testing Corvane need,
# only those that are missing. Sourced by run.sh and test.sh.
corvane_install_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

CORVANE_BUILD_PACKAGES=(cmake ninja-build python3 g++ pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev
                        libgtest-dev libgmock-dev libbenchmark-dev libssl-dev fp-compiler fonts-dejavu-core tmux locales
                        strace bash-completion)

# Building the Debian packages and checking them (test.sh): dpkg-buildpackage
# with debhelper, lintian, hardening-check (devscripts), diffoscope.
CORVANE_PACKAGING_PACKAGES=(dpkg-dev debhelper devscripts file lintian diffoscope-minimal appstream man-db gzip
                            xz-utils)

# The tests only (test.sh), not run.sh: lazbuild for the Lazarus example
# (tests/lazarus_example.sh) and Lazarus's sources, without which lazbuild
# does not run.
# With fp-compiler already there, they add 25 MB to download, 173 MiB installed.
# And for the window's placement under a window manager
# (tests/ui/window_centring.sh): an X server without a screen, openbox,
# xdotool, and xprop and xwininfo (x11-utils). Clang with its libFuzzer
# runtime for the fuzz test of the generated-file reader (tests/fuzz/). gdb
# for the memory dumps of the leftover scans. For the generated programs on
# other processors (powerpc64-linux, big-endian, and aarch64-linux;
# tests/fpc_on_target.sh): Free Pascal's sources, from which the cross
# compilers and their units are built, their assemblers and linkers, and
# qemu-user to run the programs.
CORVANE_TEST_PACKAGES=(lcl-utils-2.2 lazarus-src-2.2 xvfb openbox xdotool x11-utils clang libclang-rt-14-dev gdb
                       fpc-source-3.2.2 binutils-powerpc64-linux-gnu binutils-aarch64-linux-gnu qemu-user-static)

# The Windows builds (tools/test-windows.sh): MinGW-w64 for x64 and x86 with
# the posix thread model, Wine to run what they build (GnuTLS gives Wine's
# CNG its AES), qemu-user for the Linux i386 programs where the kernel runs
# no 32-bit code,
# GoogleTest's sources, and locales for the code-page tests; for the window
# test an X server without a screen, a window manager, keys sent through
# XTEST, Wine's Tahoma, and a screenshot when it fails; Free Pascal's sources,
# from which tests/fpc_windows.sh builds the i386 compiler and the run-time
# libraries for Windows and Linux i386; for the ZIP and
# the installer NSIS, and groff for the manual as HTML.
CORVANE_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 libgnutls30
                          qemu-user-static googletest locales
                          xvfb openbox xdotool fonts-wine imagemagick fpc-source-3.2.2 nsis groff)

# Wine's 32-bit half, from Debian's i386 packages, only where the kernel runs
# 32-bit x86 code: elsewhere (virtual machines without IA32 emulation)
# Debian's wine would start every program, 64-bit ones too, through its
# 32-bit loader, and none would run.
CORVANE_WINE32_PACKAGES=(wine32:i386 libgnutls30:i386)

# Whether this kernel runs a 32-bit x86 program: a tiny one, made by
# binutils, that only exits.
corvane_runs_i386_code() {
    local folder status=0
    folder=$(mktemp -d)
    printf '.globl _start\n_start: movl $1, %%eax\nxorl %%ebx, %%ebx\nint $0x80\n' >"$folder/exit.s"
    { as --32 -o "$folder/exit.o" "$folder/exit.s" && ld -m elf_i386 -o "$folder/exit" "$folder/exit.o" &&
        "$folder/exit"; } 2>/dev/null || status=1
    rm -rf "$folder"
    return $status
}

corvane_add_i386_architecture() {
    dpkg --print-foreign-architectures | grep -qx i386 && return 0
    echo "Adding the i386 architecture to dpkg"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" dpkg --add-architecture i386
}

# Generates the named locales (such as ja_JP.UTF-8) that are not there yet.
corvane_generate_locales() {
    local name
    for name in "$@"; do
        # locale -a spells the codeset "utf8".
        locale -a 2>/dev/null | grep -qixF "${name/UTF-8/utf8}" && continue
        echo "Generating the locale $name"
        local sudo=()
        [ "$(id -u)" -ne 0 ] && sudo=(sudo)
        "${sudo[@]}" localedef -i "${name%%.*}" -f "${name#*.}" "$name"
    done
}
