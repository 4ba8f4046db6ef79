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
}

} // namespace corvane
