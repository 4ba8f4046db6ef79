// SPDX-License-Identifier: MIT
#include "SecretMemory.h"

#include "Wipe.h"

#include <span>

namespace corvane::platform {

void WipeMemory(void* data, std::size_t size) noexcept
{
    WipeBytes(std::span(static_cast<std::byte*>(data), size));
}

} // namespace corvane::platform
