// SPDX-License-Identifier: MIT
#include "SecretMemory.h"

#include <new>

#include <windows.h>

namespace corvane::platform {

void* AllocateSecretPages(std::size_t size)
{
    // VirtualAlloc gives whole pages of a region of its own.
    void* pages = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (pages == nullptr) {
        throw std::bad_alloc();
    }
    // Beyond the working set's minimum the pages are only not locked.
    (void)VirtualLock(pages, size);
    return pages;
}

void FreeSecretPages(void* pages, std::size_t size) noexcept
{
    (void)VirtualUnlock(pages, size);
    (void)VirtualFree(pages, 0, MEM_RELEASE);
}

void KeepMemoryPrivate() noexcept {}

} // namespace corvane::platform
