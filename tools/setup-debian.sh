#!/usr/bin/env bash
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
                        libgtest-dev libgmock-dev libbenchmark-dev libssl-dev fp-compiler fonts-dejavu-core)

# Building the Debian package and checking it (test.sh).
CORVANE_PACKAGING_PACKAGES=(dpkg-dev file lintian appstream man-db gzip)
