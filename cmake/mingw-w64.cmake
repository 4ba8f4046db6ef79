# SPDX-License-Identifier: MIT
# What the Windows toolchain files share; each names the processor and the
# MinGW-w64 triplet (CMAKE_SYSTEM_PROCESSOR, corvane_mingw_triplet) first.
set(CMAKE_SYSTEM_NAME Windows)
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
# saves seconds a process. The loader is the programs' own bitness (see
# tests/wine_loader.sh): Debian's wine is the 32-bit one wherever Wine's
# 32-bit half is installed, and it would start each 64-bit program through
# start.exe in a second process. It runs with the address space laid out
# without randomisation, which the programs it starts inherit: Wine's
# loader sits at a fixed address below the page that Wine maps in every
# process at 0x7ffe0000, and with the kernel's randomisation that page is
# now and then taken in a new process ("failed to map the shared user
# data", and the program never starts: 3 starts in 21,000 here, none in
# 24,000 without the randomisation).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  find_program(CORVANE_WINE_LOADER NAMES wine64 wine HINTS /usr/lib/wine /usr/lib64/wine REQUIRED)
else()
  find_program(CORVANE_WINE_LOADER wine REQUIRED)
endif()
find_program(CORVANE_SETARCH setarch REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEARCH=win64 WINEDEBUG=-all
    ${CORVANE_SETARCH} -R ${CORVANE_WINE_LOADER})
