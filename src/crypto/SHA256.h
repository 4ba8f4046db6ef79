// SPDX-License-Identifier: MIT
// SHA-256 of FIPS 180-4 over a byte string, in one call.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvane {

// H0..H7 as integers. The conventional 32-byte digest is H0..H7, each most
// significant byte first; read the bytes by shifts, never from memory.
using TSHA256Digest = std::array<std::uint32_t, 8>;

// Takes any bytes (NULs and bytes above 0x7F included), gives their digest.
// Never fails and allocates nothing.
TSHA256Digest SHA256Digest(std::string_view text) noexcept;

// One block of the hash computation (FIPS 180-4, 6.2.2 steps 1 to 3): takes
// the running hash value and a 64-byte block, writes the working variables
// a..h after the 64 rounds. The caller adds them into the hash value.
void SHA256Compress(const TSHA256Digest& hash, const std::uint8_t* block,
                    TSHA256Digest& working) noexcept;

} // namespace corvane
