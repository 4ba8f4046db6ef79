// SPDX-License-Identifier: MIT
// Inside the crypto library only: the CBC loops behind AESEncryptCBC and
// AESDecryptCBC, one per engine, over blockCount whole blocks at `blocks`.
#pragma once

#include "AES.h"

#include <cstddef>
#include <cstdint>

// The AES instructions are compiled per function (target attributes), so a
// baseline build still runs on processors without them.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define CORVANE_AES_X86 1
#else
#define CORVANE_AES_X86 0
#endif

namespace corvane {

#if CORVANE_AES_X86
// The processor reports the AES instructions (CPUID).
bool AESNIPresent() noexcept;
// Run only where AESNIPresent() holds.
void AESEncryptCBCAESNI(const TAESExpandedKey& expandedKey, TAESState& chain, std::uint8_t* blocks,
                        std::size_t blockCount) noexcept;
void AESDecryptCBCAESNI(const TAESExpandedKey& expandedKey, TAESState& chain, std::uint8_t* blocks,
                        std::size_t blockCount) noexcept;
#endif

} // namespace corvane
