#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Corvane and runs every test: an optimised build first, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# Debian packages built twice by dpkg-buildpackage and checked, then a Windows
# build under Wine (tools/test-windows.sh). The settings of the Linux builds
# are the presets in CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup-debian.sh
corvane_install_packages "${CORVANE_BUILD_PACKAGES[@]}" "${CORVANE_TEST_PACKAGES[@]}" "${CORVANE_PACKAGING_PACKAGES[@]}"
corvane_generate_locales ja_JP.UTF-8 tr_TR.UTF-8 # for the code-page tests

jobs=$(nproc)

echo "== Optimised build (build/)"
cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build (build-sanitize/)"
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

echo "== Debian packages, built and checked as a packager does (build-deb/)"
tests/package_check.sh build-deb

tools/test-windows.sh

echo "== All tests passed"
