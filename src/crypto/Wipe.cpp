// SPDX-License-Identifier: MIT
#include "Wipe.h"

#include <array>

#if defined(_WIN32)
#include <windows.h>
#else
#include <string.h>
#endif

namespace corvane {

void WipeBytes(std::span<std::byte> bytes) noexcept
{
    if (bytes.empty()) {
        return;
    }
#if defined(_WIN32)
    SecureZeroMemory(bytes.data(), bytes.size());
#else
    explicit_bzero(bytes.data(), bytes.size());
#endif
}

namespace {

// Well more than the deepest call of the primitives and the formats above
// them uses, with room for the read buffers of 64 KiB in between.
constexpr std::size_t StackWipeSize = 256 * 1024;

} // namespace

// Never inlined, so that its array lies below the caller's frame, where the
// callees' frames were.
[[gnu::noinline]] void WipeStack() noexcept
{
    std::array<std::byte, StackWipeSize> stack;
    WipeBytes(stack);
    // The vector registers still hold round keys and hash states after the
    // AES and SHA instructions; the dynamic linker's lazy binding saves them
    // all to the stack at the next first call of a library function.
#if defined(__GNUC__) && defined(__x86_64__)
    asm volatile(
        "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
        "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\t"
        "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
        "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15"
        :
        :
        : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12",
          "xmm13", "xmm14", "xmm15");
#elif defined(__GNUC__) && defined(__i386__) && defined(__SSE2__)
    asm volatile(
        "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
        "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7"
        :
        :
        : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
#endif
}

} // namespace corvane
