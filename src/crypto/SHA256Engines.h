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

// FIPS 180-4, 4.2.2: the SHA-224 and SHA-256 round constants.
inline constexpr std::array<std::uint32_t, 64> SHA256RoundConstants = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2,
};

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
