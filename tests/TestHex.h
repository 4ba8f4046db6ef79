// SPDX-License-Identifier: MIT
// Hex in test expectations and failure messages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::test {

// Turns hex text into bytes and bytes into lower-case hex, so that tests compare and print binary
// values as text. FromHex reads two digits at a time and drops a lone last one.
inline std::vector<std::uint8_t> FromHex(std::string_view hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

template <typename Bytes>
std::string ToHex(const Bytes& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const auto byte : bytes) {
        // A char may be signed, and a negative one would index outside the digits. 0xA5 gives "a",
        // then "5".
        const auto value = static_cast<std::uint8_t>(byte);
        hex += digits[value >> 4];
        hex += digits[value & 0x0F];
    }
    return hex;
}

// Words written most significant byte first, the conventional byte form.
template <std::size_t N>
std::string WordsToHex(const std::array<std::uint32_t, N>& words)
{
    std::string bytes;
    for (const std::uint32_t word : words) {
        // 0x603deb10 goes out as 60, 3d, eb, 10.
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes += static_cast<char>(static_cast<std::uint8_t>(word >> shift));
        }
    }
    return ToHex(bytes);
}

} // namespace corvane::test
