# SPDX-License-Identifier: MIT
# Cross-compiles Corvane for 64-bit Windows with MinGW-w64 and runs what it
# builds (tests, test discovery) under Wine.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(corvane_mingw_triplet x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
