// SPDX-License-Identifier: MIT
// The SHANI engine. Only the functions marked with the target attribute use
// the SHA instructions, so the rest of the program keeps the baseline
// instruction set and SHANIPresent() decides at run time.
#include "SHA256Engines.h"

#if CORVANE_SHA_X86

#include <cstring>
#include <immintrin.h>

#define CORVANE_TARGET_SHA __attribute__((target("sha,sse4.1,ssse3")))

namespace corvane {
namespace {

// FIPS 180-4, 4.2.2, the same constants as the portable rounds: SHA256RNDS2
// takes W[t] + K[t] already added, four at a time.
constexpr std::array<std::uint32_t, 64> K = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2,
};

// Four consecutive words, the first in the lowest lane. The words are
// already integers, so no byte swap is needed; memcpy is the load.
CORVANE_TARGET_SHA __m128i LoadWords(const std::uint32_t* words) noexcept
{
    __m128i v;
    std::memcpy(&v, words, sizeof v);
    return v;
}

CORVANE_TARGET_SHA void StoreWords(__m128i v, std::uint32_t* words) noexcept
{
    std::memcpy(words, &v, sizeof v);
}

// FIPS 180-4, 6.2.2 step 1 for W[t..t+3], t = 16 and on: the three
// message-schedule instructions together compute
// sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16], from the four
// previous groups of four words (oldest first).
CORVANE_TARGET_SHA __m128i MessageScheduleGroup(__m128i w16, __m128i w12, __m128i w8, __m128i w4) noexcept
{
    const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(w16, w12), _mm_alignr_epi8(w4, w8, 4));
    return _mm_sha256msg2_epu32(partial, w4);
}

// FIPS 180-4, 6.2.2 step 3 for rounds t..t+3: SHA256RNDS2 runs two rounds on
// the working variables kept as {a, b, e, f} and {c, d, g, h}.
CORVANE_TARGET_SHA void FourRounds(__m128i& abef, __m128i& cdgh, __m128i w, std::size_t t) noexcept
{
    const __m128i wk = _mm_add_epi32(w, LoadWords(K.data() + t));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
}

} // namespace

bool SHANIPresent() noexcept
{
    static const bool present = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sha") != 0 && __builtin_cpu_supports("sse4.1") != 0 &&
               __builtin_cpu_supports("ssse3") != 0;
    }();
    return present;
}

CORVANE_TARGET_SHA void SHA256AddBlockSHANI(TSHA256Digest& hash, const TSHA256Block& block) noexcept
{
    // FIPS 180-4, 6.2.2 step 2: a..h from H(i-1), regrouped for the
    // instructions. Lanes are listed from the highest down.
    const __m128i abcd = LoadWords(hash.data());                  // d c b a
    const __m128i efgh = LoadWords(hash.data() + 4);              // h g f e
    const __m128i badc = _mm_shuffle_epi32(abcd, 0xB1);           // c d a b
    const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1B);           // e f g h
    __m128i abef = _mm_alignr_epi8(badc, hgfe, 8);                // a b e f
    __m128i cdgh = _mm_blend_epi16(hgfe, badc, 0xF0);             // c d g h
    const __m128i abefBefore = abef;
    const __m128i cdghBefore = cdgh;

    __m128i w0 = LoadWords(block.data());
    __m128i w1 = LoadWords(block.data() + 4);
    __m128i w2 = LoadWords(block.data() + 8);
    __m128i w3 = LoadWords(block.data() + 12);
    FourRounds(abef, cdgh, w0, 0);
    FourRounds(abef, cdgh, w1, 4);
    FourRounds(abef, cdgh, w2, 8);
    FourRounds(abef, cdgh, w3, 12);
    // w0..w3 always hold the last sixteen schedule words, oldest in w0.
    for (std::size_t t = 16; t < 64; t += 16) {
        w0 = MessageScheduleGroup(w0, w1, w2, w3);
        FourRounds(abef, cdgh, w0, t);
        w1 = MessageScheduleGroup(w1, w2, w3, w0);
        FourRounds(abef, cdgh, w1, t + 4);
        w2 = MessageScheduleGroup(w2, w3, w0, w1);
        FourRounds(abef, cdgh, w2, t + 8);
        w3 = MessageScheduleGroup(w3, w0, w1, w2);
        FourRounds(abef, cdgh, w3, t + 12);
    }

    // FIPS 180-4, 6.2.2 step 4, then back to H0..H7 in order.
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);           // f e b a
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);           // d c h g
    StoreWords(_mm_blend_epi16(feba, dchg, 0xF0), hash.data());     // d c b a
    StoreWords(_mm_alignr_epi8(dchg, feba, 8), hash.data() + 4);    // h g f e
}

} // namespace corvane

#endif
