// SPDX-License-Identifier: MIT
// AES-256 of single blocks as FIPS 197 defines it (Nk = 8, Nr = 14,
// Nb = 4): the cipher and its inverse.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane {

// One block: byte k is row k mod 4 of column k div 4 (FIPS 197, 3.4), so
// plaintext bytes go in and ciphertext bytes come out in storage order.
using TAESState = std::array<std::uint8_t, 16>;
// The cipher key as eight words, the first key byte in bits 31..24 of word 0.
using TAESKey = std::array<std::uint32_t, 8>;
// The key schedule w0..w59 (FIPS 197, 5.2); round r uses w[4r]..w[4r+3].
using TAESExpandedKey = std::array<std::uint32_t, 60>;

// The 32 key bytes as the key's words.
TAESKey AESKeyFromBytes(std::span<const std::uint8_t, 32> bytes) noexcept;
// Fills all 60 schedule words from the cipher key.
void AESExpandKey(TAESExpandedKey& expandedKey, const TAESKey& key) noexcept;
// CBC's chaining step: byte i of the block becomes itself xor byte i of
// the other block.
inline void AESXorBlock(TAESState& block, const TAESState& other) noexcept
{
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] ^= other[i];
    }
}
// Replaces the block by its AES-256 encryption under the expanded key.
void AESEncryptBlock(TAESState& block, const TAESExpandedKey& expandedKey) noexcept;
// Replaces the block by its AES-256 decryption (the inverse cipher of FIPS
// 197, 5.3) under the same expanded key the encryption used.
void AESDecryptBlock(TAESState& block, const TAESExpandedKey& expandedKey) noexcept;
// The product of a and b in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1 (FIPS 197, 4.2).
std::uint8_t GFMul(std::uint8_t a, std::uint8_t b) noexcept;

} // namespace corvane
