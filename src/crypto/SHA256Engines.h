// SPDX-License-Identifier: MIT
// Inside the crypto library only: one block of SHA-256 (FIPS 180-4, 6.2.2
// steps 1 to 4) per engine, and the choice between them.
#pragma once

#include "SHA256.h"

// The SHA instructions are compiled per function (target attributes), so a
// baseline build still runs on processors without them.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define CORVANE_SHA_X86 1
#else
#define CORVANE_SHA_X86 0
#endif

namespace corvane {

using TSHA256AddBlock = void (*)(TSHA256Digest&, const TSHA256Block&) noexcept;

void SHA256AddBlockPortable(TSHA256Digest& hash, const TSHA256Block& block) noexcept;

#if CORVANE_SHA_X86
// The processor reports the SHA instructions and the SSSE3 and SSE4.1
// shuffles around them (CPUID).
bool SHANIPresent() noexcept;
// Runs only where SHANIPresent() holds.
void SHA256AddBlockSHANI(TSHA256Digest& hash, const TSHA256Block& block) noexcept;
#endif

// The block function of the engine, Portable when the engine cannot run here.
TSHA256AddBlock SHA256BlockFunction(TSHA256Engine engine) noexcept;

} // namespace corvane
