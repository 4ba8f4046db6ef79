// SPDX-License-Identifier: MIT
// AES-256 in CBC mode over many whole blocks in one call, run either by the
// byte-wise FIPS 197 steps of AES.h or by the processor's AES instructions.
#pragma once

#include "AES.h"

#include <cstdint>
#include <span>

namespace corvane {

// Portable: the byte-wise steps, on any processor. AESNI: the x86 AES
// instructions (GCC and Clang builds for x86 only). Engines give identical bytes.
enum class TAESEngine { Portable, AESNI };

// Whether this build on this processor can run the engine; Portable always.
bool AESEngineSupported(TAESEngine engine) noexcept;

// The engine for a command: AESNI when supported, unless overrideText (a
// setting's value, nullptr when unset) is "portable".
TAESEngine ChooseAESEngine(const char* overrideText, bool aesniSupported) noexcept;

// The fastest engine this build runs on this processor.
TAESEngine BestAESEngine() noexcept;

// Encrypts the whole 16-byte blocks of `blocks` in place, in order. `chain`
// holds the initial vector (or the previous call's last ciphertext block) on
// entry and this call's last ciphertext block on return, so a message may be
// encrypted in pieces. Bytes past the last whole block are left as they are.
// An engine that is not supported runs as Portable. Gives the engine that ran.
TAESEngine AESEncryptCBC(TAESEngine engine, const TAESExpandedKey& expandedKey, TAESState& chain,
                   std::span<std::uint8_t> blocks) noexcept;

} // namespace corvane
