// SPDX-License-Identifier: MIT
// AES-256 in CBC mode (NIST SP 800-38A, 6.2) over many whole blocks in one
// call, run either by the byte-wise FIPS 197 steps of AES.h or by the
// processor's AES instructions. Engines give identical bytes.
#pragma once

#include "AES.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane {

inline constexpr std::size_t AESBlockSize = 16;

// Portable: the byte-wise steps, on any processor. AESNI: the x86 AES
// instructions (GCC and Clang builds for x86 only).
enum class TAESEngine { Portable, AESNI };

// Whether this build on this processor runs the engine; Portable always.
bool AESEngineSupported(TAESEngine engine) noexcept;

// Encrypts the whole 16-byte blocks of `blocks` in place, in order. `chain`
// holds the initial vector (or the previous call's last ciphertext block) on
// entry and this call's last ciphertext block on return, so a message may be
// encrypted in pieces. Bytes past the last whole block are left as they are.
// An engine that is not supported runs as Portable. Gives the engine that ran.
TAESEngine AESEncryptCBC(TAESEngine engine, const TAESExpandedKey& expandedKey, TAESState& chain,
                         std::span<std::uint8_t> blocks) noexcept;

// The inverse: P_j = CIPH^-1(C_j) xor C_(j-1), in place, `chain` carried as
// for AESEncryptCBC (the last ciphertext block on return). Gives the engine
// that ran.
TAESEngine AESDecryptCBC(TAESEngine engine, const TAESExpandedKey& expandedKey, TAESState& chain,
                         std::span<std::uint8_t> blocks) noexcept;

} // namespace corvane
