// SPDX-License-Identifier: MIT
// AES-256-CBC over messages of any length, padded as PKCS #7 does (RFC 5652,
// 6.3): 1 to 16 bytes, each holding the padding's length.
#pragma once

#include "AESCBC.h"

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

// The plaintext without its padding; nothing when the ciphertext is not a
// whole, non-zero number of blocks or its padding is not PKCS #7. Decrypted
// by `engine` as AESDecryptCBC runs it.
std::optional<std::vector<std::uint8_t>> AESDecryptCBCPadded(TAESEngine engine, const TAESExpandedKey& expandedKey,
                                                             const TAESState& iv,
                                                             std::span<const std::uint8_t> ciphertext);

} // namespace corvane
