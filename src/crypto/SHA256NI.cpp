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
    // SHA256RNDS2 takes W[t] + K[t] already added, four at a time.
    const __m128i wk = _mm_add_epi32(w, LoadWords(SHA256RoundConstants.data() + t));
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
    const __m128i abcd = LoadWords(hash.data());        // d c b a
    const __m128i efgh = LoadWords(hash.data() + 4);    // h g f e
    const __m128i badc = _mm_shuffle_epi32(abcd, 0xB1); // c d a b
    const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1B); // e f g h
    __m128i abef = _mm_alignr_epi8(badc, hgfe, 8);      // a b e f
    __m128i cdgh = _mm_blend_epi16(hgfe, badc, 0xF0);   // c d g h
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
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);          // f e b a
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);          // d c h g
    StoreWords(_mm_blend_epi16(feba, dchg, 0xF0), hash.data());  // d c b a
    StoreWords(_mm_alignr_epi8(dchg, feba, 8), hash.data() + 4); // h g f e
}

} // namespace corvane

#endif
