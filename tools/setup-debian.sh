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

CORVANE_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev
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
# for the memory dumps of the leftover scans.
CORVANE_TEST_PACKAGES=(lcl-utils-2.2 lazarus-src-2.2 xvfb openbox xdotool x11-utils clang libclang-rt-14-dev gdb)

# The Windows build (tools/test-windows.sh): MinGW-w64 with the posix thread
# model, Wine to run what it builds (GnuTLS gives Wine's CNG its AES),
# GoogleTest's sources, and locales for the code-page tests; for the window
# test an X server without a screen, a window manager, keys sent through
# XTEST, Wine's Tahoma, and a screenshot when it fails; Free Pascal's sources,
# whose Windows run-time library tests/fpc_windows.sh builds; for the ZIP and
# the installer NSIS, and groff for the manual as HTML.
CORVANE_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 libgnutls30 googletest locales
                          xvfb openbox xdotool fonts-wine imagemagick fpc-source-3.2.2 nsis groff)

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
