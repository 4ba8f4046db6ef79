// SPDX-License-Identifier: MIT
#include "SecretMemory.h"

#include <new>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace corvane::platform {
namespace {

// Keeps secrets in anonymous pages of their own, locked into RAM where the limit allows, with
// separate calls to wipe memory and to turn off core dumps.
std::size_t WholePages(std::size_t size) noexcept
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 1 gives 4096, 4097 gives 8192, and 0 stays 0.
    return (size + page - 1) / page * page;
}

} // namespace

void* AllocateSecretPages(std::size_t size)
{
    // mmap refuses a length of 0, so a size of 0 also ends in bad_alloc.
    void* pages = mmap(nullptr, WholePages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        throw std::bad_alloc();
    }
    // Beyond RLIMIT_MEMLOCK the pages are only not locked.
    (void)mlock(pages, WholePages(size));
    return pages;
}

void FreeSecretPages(void* pages, std::size_t size) noexcept
{
    (void)munlock(pages, WholePages(size));
    (void)munmap(pages, WholePages(size));
}

void KeepMemoryPrivate() noexcept
{
#if defined(__linux__)
    (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
    const rlimit noCore = {0, 0};
    (void)setrlimit(RLIMIT_CORE, &noCore);
}

} // namespace corvane::platform
