// SPDX-License-Identifier: MIT
// The AESNI engine. Only the functions marked with the target attribute use
// the AES instructions, so the rest of the program keeps the baseline
// instruction set and AESNIPresent() decides at run time.
#include "AESEngines.h"

#include "AESCBC.h"

#if CORVANE_AES_X86

#include <immintrin.h>

#define CORVANE_TARGET_AES __attribute__((target("aes,sse2")))

namespace corvane {
namespace {

constexpr std::size_t Nb = 4;
constexpr std::size_t Nr = 14;

// The 16 bytes that AddRoundKey (FIPS 197, 5.1.4) xors into the state in
// round r: column c is word w[4r + c], most significant byte first. The
// AES instructions take the state and round key in that same byte order.
CORVANE_TARGET_AES __m128i RoundKey(const TAESExpandedKey& w, std::size_t round) noexcept
{
    TAESState bytes{};
    for (std::size_t c = 0; c < Nb; ++c) {
        const std::uint32_t v = w[Nb * round + c];
        bytes[4 * c + 0] = static_cast<std::uint8_t>(v >> 24);
        bytes[4 * c + 1] = static_cast<std::uint8_t>(v >> 16);
        bytes[4 * c + 2] = static_cast<std::uint8_t>(v >> 8);
        bytes[4 * c + 3] = static_cast<std::uint8_t>(v);
    }
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

} // namespace

bool AESNIPresent() noexcept
{
    static const bool present = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("aes") != 0;
    }();
    return present;
}

CORVANE_TARGET_AES void AESEncryptCBCAESNI(const TAESExpandedKey& expandedKey, TAESState& chain, std::uint8_t* blocks,
                                           std::size_t blockCount) noexcept
{
    __m128i roundKeys[Nr + 1];
    for (std::size_t round = 0; round <= Nr; ++round) {
        roundKeys[round] = RoundKey(expandedKey, round);
    }

    // AESENC is one cipher round of FIPS 197, 5.1 (SubBytes, ShiftRows,
    // MixColumns, AddRoundKey) and AESENCLAST the last one, without MixColumns.
    __m128i state = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain.data()));
    for (std::size_t b = 0; b < blockCount; ++b) {
        auto* block = reinterpret_cast<__m128i*>(blocks + AESBlockSize * b);
        state = _mm_xor_si128(state, _mm_loadu_si128(block));
        state = _mm_xor_si128(state, roundKeys[0]);
        for (std::size_t round = 1; round < Nr; ++round) {
            state = _mm_aesenc_si128(state, roundKeys[round]);
        }
        state = _mm_aesenclast_si128(state, roundKeys[Nr]);
        _mm_storeu_si128(block, state);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain.data()), state);
}

CORVANE_TARGET_AES void AESDecryptCBCAESNI(const TAESExpandedKey& expandedKey, TAESState& chain, std::uint8_t* blocks,
                                           std::size_t blockCount) noexcept
{
    // AESDEC runs the equivalent inverse cipher (FIPS 197, 5.3.5), whose
    // middle round keys are the encryption's with InvMixColumns applied
    // (AESIMC), taken in reverse order.
    __m128i roundKeys[Nr + 1];
    roundKeys[0] = RoundKey(expandedKey, Nr);
    for (std::size_t round = 1; round < Nr; ++round) {
        roundKeys[round] = _mm_aesimc_si128(RoundKey(expandedKey, Nr - round));
    }
    roundKeys[Nr] = RoundKey(expandedKey, 0);

    __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain.data()));
    for (std::size_t b = 0; b < blockCount; ++b) {
        auto* block = reinterpret_cast<__m128i*>(blocks + AESBlockSize * b);
        const __m128i ciphertext = _mm_loadu_si128(block);
        __m128i state = _mm_xor_si128(ciphertext, roundKeys[0]);
        for (std::size_t round = 1; round < Nr; ++round) {
            state = _mm_aesdec_si128(state, roundKeys[round]);
        }
        state = _mm_aesdeclast_si128(state, roundKeys[Nr]);
        _mm_storeu_si128(block, _mm_xor_si128(state, previous));
        previous = ciphertext;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain.data()), previous);
}

} // namespace corvane

#endif
