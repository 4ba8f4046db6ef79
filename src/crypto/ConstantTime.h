// SPDX-License-Identifier: MIT
// Comparing secrets without a timing that depends on where they differ.
#pragma once

#include <cstdint>
#include <span>

namespace corvane {

// Whether a and b hold the same bytes. Every byte is read whatever the
// others hold; only the lengths, which are public, may end it early.
bool ConstantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept;

} // namespace corvane
