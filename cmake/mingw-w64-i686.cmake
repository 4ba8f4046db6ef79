# SPDX-License-Identifier: MIT
# Cross-compiles Corvane for 32-bit Windows with MinGW-w64 and runs what it
# builds under Wine, in a 64-bit prefix as 32-bit programs run on today's
# Windows.
#   cmake -S . -B build-windows32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(corvane_mingw_triplet i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
