// SPDX-License-Identifier: MIT
// Preloaded into corvane-cli to turn its wiping off, so that the leftover
// scan (cli_leftover_scan.py) is seen to find what an unwiped run leaves:
// explicit_bzero writes nothing, and pages given back stay mapped with what
// they held, so that they are in the core file.
#include <cstddef>

extern "C" {

void explicit_bzero(void*, std::size_t) {}

void __explicit_bzero_chk(void*, std::size_t, std::size_t) {}

int munmap(void*, std::size_t)
{
    return 0;
}
}
