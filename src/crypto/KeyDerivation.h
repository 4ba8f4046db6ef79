// SPDX-License-Identifier: MIT
// Keys from keys: PBKDF2 with HMAC-SHA256 (RFC 8018, 5.2) and the expand
// step of HKDF with SHA-256 (RFC 5869, 2.3). Bytes in, bytes out; nothing
// allocated. An engine that is not supported runs as Portable.
#pragma once

#include "HMAC.h"
#include "SHA256.h"

#include <cstdint>
#include <span>

namespace corvane {

// Fills `out` (any length) with the derived key DK of RFC 8018, 5.2.
// Throws std::invalid_argument for 0 iterations or more than (2^32 - 1) * 32
// bytes.
void PBKDF2HMACSHA256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                      std::uint32_t iterations, std::span<std::uint8_t> out, TSHA256Engine engine);
// The same with the PRF keyed by the caller: HMAC-SHA256 under the
// password, wherever the caller keeps its states.
void PBKDF2HMACSHA256(const THMACSHA256& prf, std::span<const std::uint8_t> salt, std::uint32_t iterations,
                      std::span<std::uint8_t> out, TSHA256Engine engine);

// Fills `out` with the output keying material OKM of RFC 5869, 2.3.
// Throws std::invalid_argument when out is longer than 255 * 32 bytes.
void HKDFExpandSHA256(std::span<const std::uint8_t> prk, std::span<const std::uint8_t> info,
                      std::span<std::uint8_t> out, TSHA256Engine engine);

} // namespace corvane
