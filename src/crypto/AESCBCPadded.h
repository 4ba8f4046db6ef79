// SPDX-License-Identifier: MIT
// AES-256-CBC over messages of any length, padded as PKCS #7 does (RFC 5652,
// 6.3): 1 to 16 bytes, each holding the padding's length.
#pragma once

#include "AESCBC.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace corvane {

// The ciphertext of the padded plaintext under the caller's initial vector:
// a whole number of blocks, at least one. Encrypted by `engine` as
// AESEncryptCBC runs it.
std::vector<std::uint8_t> AESEncryptCBCPadded(TAESEngine engine, const TAESExpandedKey& expandedKey,
                                              const TAESState& iv, std::span<const std::uint8_t> plaintext);

// Decrypts the blocks in place and gives the length of the plaintext that
// now starts them, without its padding; nothing when they are not a whole,
// non-zero number of blocks or the padding is not PKCS #7. Decrypted by
// `engine` as AESDecryptCBC runs it. The plaintext stays in the caller's
// buffer, which the caller wipes.
std::optional<std::size_t> AESDecryptCBCPadded(TAESEngine engine, const TAESExpandedKey& expandedKey,
                                               const TAESState& iv, std::span<std::uint8_t> blocks) noexcept;

} // namespace corvane
