#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Corvane and opens its window.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup-debian.sh
corvane_install_packages "${CORVANE_BUILD_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_GUI=ON
cmake --build build -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open." >&2
    echo "From a terminal or a build script, use the command-line companion:" >&2
    echo >&2
    build/corvane-cli --help >&2
    exit 1
fi
exec build/corvane "$@"
