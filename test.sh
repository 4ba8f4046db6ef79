#!/usr/bin/env bash
# Builds Corvane and runs every test: an optimised build first, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, then a
# Windows build under Wine (tools/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup-debian.sh
corvane_install_packages "${CORVANE_BUILD_PACKAGES[@]}"
corvane_generate_locales ja_JP.UTF-8 tr_TR.UTF-8 # for the code-page tests

jobs=$(nproc)

echo "== Optimised build (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON -DCORVANE_BUILD_GUI=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build (build-sanitize/)"
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_WERROR=ON \
      -DCORVANE_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers"
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

tools/test-windows.sh

echo "== All tests passed"
