// SPDX-License-Identifier: MIT
// The sealed message, version 1: a key-derived AES-256-CBC ciphertext whose
// header, initial vector and ciphertext an HMAC-SHA256 tag covers. Bytes in,
// bytes out: the salt and initial vector are the caller's random bytes.
//   PRK = PBKDF2-HMAC-SHA256(key, salt, c, 32)
//   OKM = HKDF-Expand-SHA256(PRK, "Corvane sealed v1", 64): AES key, HMAC key
//   header = "CVS1" || kind || c (32 bits, big-endian) || salt
//   tag = HMAC-SHA256(HMAC key, header || IV || C)
#pragma once

#include "Format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace corvane {

using TSealedKind = TPayloadKind;

inline constexpr std::size_t SealedHeaderSize = 25;
using TSealedHeader = std::array<std::uint8_t, SealedHeaderSize>;
using TSealedSalt = std::array<std::uint8_t, 16>;
using TSealedIV = std::array<std::uint8_t, 16>;
using TSealedTag = std::array<std::uint8_t, 32>;

struct TSealedMessage {
    TSealedHeader header;
    TSealedIV iv;
    TSealedTag tag;
    std::vector<std::uint8_t> ciphertext; // 16 to 16 + payload bytes, whole blocks
};

// What a version 1 header holds.
struct TSealedHeaderFields {
    TSealedKind kind;
    std::uint32_t iterations;
    TSealedSalt salt;
};

struct TSealedContent {
    TSealedKind kind;
    platform::TSecretBytes payload;
};

enum class TSealedStatus {
    Opened,
    // Not a version 1 header: another magic, version or kind, a header of
    // another size, or 0 iterations. Nothing was derived or decrypted.
    OtherFormat,
    // A wrong key, or damaged header, IV, tag or ciphertext.
    Refused,
};

struct TSealedOpening {
    TSealedStatus status;
    std::optional<TSealedContent> content; // only when Opened
};

// The key bytes are PBKDF2's password, so HMAC's zero padding (RFC 2104, 2)
// makes a key of up to 64 bytes and the same key with zero bytes appended
// one key, and a key of more than 64 bytes the same as its SHA-256 digest.

// The AES and HMAC keys one derivation gives: kept in a platform::TSecret,
// so that they live on locked pages and are wiped.
struct TSealedKeys {
    TAESExpandedKey aesKey;
    std::array<std::uint8_t, 32> hmacKey;
};

// PBKDF2, then HKDF-Expand, as above.
void DeriveSealedKeys(TSealedKeys& keys, std::span<const std::uint8_t> keyBytes, std::uint32_t iterations,
                      const TSealedSalt& salt, TSHA256Engine engine);

// The version 1 header of a payload of this kind, cost and salt.
TSealedHeader SealedHeaderFor(TSealedKind kind, std::uint32_t iterations, const TSealedSalt& salt) noexcept;

// Seals the payload (any bytes, any length), held whole, as TSealedStream
// (SealedStream.h) seals it in pieces. Throws std::invalid_argument for 0
// iterations.
TSealedMessage SealMessage(std::span<const std::uint8_t> keyBytes, TSealedKind kind, std::uint32_t iterations,
                           const TSealedSalt& salt, const TSealedIV& iv, std::span<const std::uint8_t> payload,
                           const TCryptoEngines& engines);

// The fields of a version 1 header; nothing for any other header.
std::optional<TSealedHeaderFields> ReadSealedHeader(std::span<const std::uint8_t> header) noexcept;

// Whether the header is one of a later version of the format: "CVS" and a
// digit above 1. Other headers that are not version 1's are damaged ones.
bool IsLaterSealedVersion(std::span<const std::uint8_t> header) noexcept;

// Checks the tag in constant time before anything is decrypted, then
// decrypts and unpads, as OpenSealedStream (SealedStream.h) does in pieces;
// the payload held whole. Never throws for any bytes given but
// std::bad_alloc.
TSealedOpening OpenSealed(std::span<const std::uint8_t> keyBytes, std::span<const std::uint8_t> header,
                          const TSealedIV& iv, std::span<const std::uint8_t> tag,
                          std::span<const std::uint8_t> ciphertext, const TCryptoEngines& engines);

} // namespace corvane
