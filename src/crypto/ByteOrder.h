// SPDX-License-Identifier: MIT
// Big-endian words to and from bytes (FIPS 180-4, 3.1; FIPS 197, 3.3), by
// shifts, so the machine's own order never shows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

constexpr std::uint32_t LoadBigEndian32(const std::uint8_t* p) noexcept
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

constexpr void StoreBigEndian32(std::uint32_t v, std::uint8_t* p) noexcept
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

constexpr void StoreBigEndian64(std::uint64_t v, std::uint8_t* p) noexcept
{
    for (std::size_t i = 8; i-- > 0;) {
        p[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}

} // namespace corvane
