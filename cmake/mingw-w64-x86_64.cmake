# SPDX-License-Identifier: MIT
# Cross-compiles Corvane for 64-bit Windows with MinGW-w64 and runs what it
# builds (tests, test discovery) under Wine.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(corvane_mingw_triplet x86_64-w64-mingw32)
# The posix thread model: GoogleTest needs std::mutex and friends, which the
# win32 model's libstdc++ lacks.
set(CMAKE_C_COMPILER ${corvane_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${corvane_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${corvane_mingw_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${corvane_mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread linked in: an .exe needs no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine runs the tests in a prefix of the build's own, quietly and without a
# display; a persistent wineserver for that prefix (see tools/test-windows.sh)
# saves seconds a process.
find_program(CORVANE_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEARCH=win64 WINEDEBUG=-all
    ${CORVANE_WINE})
