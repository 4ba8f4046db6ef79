#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Corvane and runs every test: an optimised build first, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# Debian packages built twice by dpkg-buildpackage and checked, then the 64-bit
# and the 32-bit Windows builds under Wine (tools/test-windows.sh). The settings of the Linux builds
# are the presets in CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup-debian.sh
corvane_install_packages "${CORVANE_BUILD_PACKAGES[@]}" "${CORVANE_TEST_PACKAGES[@]}" "${CORVANE_PACKAGING_PACKAGES[@]}"
corvane_generate_locales ja_JP.UTF-8 tr_TR.UTF-8 # for the code-page tests

jobs=$(nproc)
# Each stage says how long it took, so that the budget is seen where it goes.
stage_started=$SECONDS
stage_done() { echo "-- $1 took $((SECONDS - stage_started)) s (all so far: $SECONDS s)"; stage_started=$SECONDS; }

echo "== Optimised build (build/)"
cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"
stage_done "The optimised build and its tests"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build (build-sanitize/)"
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
# Tests that run nothing compiled here (label build-independent) ran above.
ctest --preset sanitize -j "$jobs" --label-exclude build-independent
stage_done "The sanitizer build and its tests"

echo "== Debian packages, built and checked as a packager does (build-deb/)"
tests/package_check.sh build-deb
stage_done "The Debian packages"

tools/test-windows.sh x86_64
stage_done "The 64-bit Windows build and its tests"

# Wine's 32-bit half needs a kernel that runs 32-bit x86 code; some virtual
# machines have none. There only the generated code is tested for i386:
# compiled for i386-win32, and built and run (through qemu-i386-static) for
# i386-linux.
if corvane_runs_i386_code; then
    tools/test-windows.sh i686
    stage_done "The 32-bit Windows build, its tests and the i386 Pascal targets"
else
    echo "SKIP: this machine's kernel runs no 32-bit x86 program, so no 32-bit Windows program runs under Wine:"
    echo "SKIP: the 32-bit Windows build is not tested here (tools/test-windows.sh i686 builds and packages it)."
    echo "== The generated code for i386 (build-i386/)"
    corvane_install_packages "${CORVANE_WINDOWS_PACKAGES[@]}"
    tests/fpc_windows.sh --i386 build-i386 "$PWD/build/corvane-cli"
    stage_done "The generated code for i386"
fi

echo "== All tests passed"
