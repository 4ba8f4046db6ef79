// SPDX-License-Identifier: MIT
// A text's bytes as the crypto primitives take them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace corvane {

inline std::span<const std::uint8_t> AsBytes(std::string_view text) noexcept
{
    // std::uint8_t is unsigned char, which may alias any object.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A buffer of characters as the bytes a primitive works on in place.
inline std::span<std::uint8_t> AsWritableBytes(std::span<char> text) noexcept
{
    return {reinterpret_cast<std::uint8_t*>(text.data()), text.size()};
}

} // namespace corvane
