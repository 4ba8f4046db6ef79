// SPDX-License-Identifier: MIT
#include "ConstantTime.h"

#include <cstddef>

namespace corvane {

bool ConstantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept
{
    if (a.size() != b.size()) {
        return false;
    }
    // Volatile, so the compiler can neither stop at the first difference
    // nor turn the loop into a comparison that does.
    volatile std::uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
    }
    return difference == 0;
}

} // namespace corvane
