// SPDX-License-Identifier: MIT
#include "SHA256.h"

#include "ByteOrder.h"
#include "SHA256Engines.h"
#include "Wipe.h"

#include <algorithm>
#include <cstddef>

namespace corvane {
namespace {

// Hashes a message block by block. Update() gathers bytes until 64 are there, turns each full
// block into sixteen big-endian words and passes them to a block function chosen once, in the
// constructor. Finish() pads a copy of the leftover bytes and works on a copy of the hash, so the
// object can go on taking input. The portable block function expands the schedule, runs the 64
// rounds and adds the result to the hash.
constexpr TSHA256Digest H0 = SHA256InitialHash;

// The 0x80 marker byte and the 64-bit bit count that close the padded message.
constexpr std::size_t PaddingOverhead = 9;

// n must lie in 1..31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr std::uint32_t ROTR(std::uint32_t x, unsigned n) noexcept
{
    return (x >> n) | (x << (32U - n));
}

// FIPS 180-4, 4.1.2.
constexpr std::uint32_t Ch(std::uint32_t x, std::uint32_t y, std::uint32_t z) noexcept
{
    return (x & y) ^ (~x & z);
}
constexpr std::uint32_t Maj(std::uint32_t x, std::uint32_t y, std::uint32_t z) noexcept
{
    return (x & y) ^ (x & z) ^ (y & z);
}
constexpr std::uint32_t Sigma0(std::uint32_t x) noexcept
{
    return ROTR(x, 2) ^ ROTR(x, 13) ^ ROTR(x, 22);
}
constexpr std::uint32_t Sigma1(std::uint32_t x) noexcept
{
    return ROTR(x, 6) ^ ROTR(x, 11) ^ ROTR(x, 25);
}
constexpr std::uint32_t sigma0(std::uint32_t x) noexcept
{
    return ROTR(x, 7) ^ ROTR(x, 18) ^ (x >> 3);
}
constexpr std::uint32_t sigma1(std::uint32_t x) noexcept
{
    return ROTR(x, 17) ^ ROTR(x, 19) ^ (x >> 10);
}

// FIPS 180-4, 6.2.2 step 1.
std::array<std::uint32_t, 64> MessageSchedule(const TSHA256Block& M) noexcept
{
    std::array<std::uint32_t, 64> W;
    for (std::size_t t = 0; t < 16; ++t) {
        W[t] = M[t];
    }
#if defined(__GNUC__)
#pragma GCC unroll 48
#endif
    for (std::size_t t = 16; t < 64; ++t) {
        // Goes upwards because each word needs earlier ones: W[16] reads W[14], W[9], W[1] and
        // W[0]. The sums wrap modulo 2^32, as unsigned arithmetic does.
        W[t] = sigma1(W[t - 2]) + W[t - 7] + sigma0(W[t - 15]) + W[t - 16];
    }
    return W;
}

TSHA256Block BlockWords(const std::uint8_t* block) noexcept
{
    TSHA256Block M;
    for (std::size_t t = 0; t < M.size(); ++t) {
        M[t] = LoadBigEndian32(block + 4 * t);
    }
    return M;
}

} // namespace

// FIPS 180-4, 6.2.2 steps 2 and 3.
TSHA256Digest SHA256Compress(const TSHA256Digest& hash, const TSHA256Block& M) noexcept
{
    const std::array<std::uint32_t, 64> W = MessageSchedule(M);
    std::uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3];
    std::uint32_t e = hash[4], f = hash[5], g = hash[6], h = hash[7];
    // Unrolled whole, the renaming of a..h below costs nothing: PBKDF2's
    // two compressions per iteration run about a quarter faster.
#if defined(__GNUC__)
#pragma GCC unroll 64
#endif
    for (std::size_t t = 0; t < 64; ++t) {
        const std::uint32_t T1 = h + Sigma1(e) + Ch(e, f, g) + SHA256RoundConstants[t] + W[t];
        const std::uint32_t T2 = Sigma0(a) + Maj(a, b, c);
        // The order matters: each variable takes its neighbour's old value before that neighbour
        // is overwritten, so e must read d before d becomes c.
        h = g;
        g = f;
        f = e;
        e = d + T1;
        d = c;
        c = b;
        b = a;
        a = T1 + T2;
    }
    return {a, b, c, d, e, f, g, h};
}

void SHA256AddBlockPortable(TSHA256Digest& hash, const TSHA256Block& block) noexcept
{
    // FIPS 180-4, 6.2.2 step 4.
    const TSHA256Digest working = SHA256Compress(hash, block);
    for (std::size_t i = 0; i < hash.size(); ++i) {
        hash[i] += working[i];
    }
}

TSHA256AddBlock SHA256BlockFunction(TSHA256Engine engine) noexcept
{
#if CORVANE_SHA_X86
    // The processor is checked here, so the pointer returned can be called without another test.
    if (engine == TSHA256Engine::SHANI && SHANIPresent()) {
        return SHA256AddBlockSHANI;
    }
#else
    (void)engine;
#endif
    return SHA256AddBlockPortable;
}

bool SHA256EngineSupported(TSHA256Engine engine) noexcept
{
    switch (engine) {
    case TSHA256Engine::Portable:
        return true;
    case TSHA256Engine::SHANI:
#if CORVANE_SHA_X86
        return SHANIPresent();
#else
        return false;
#endif
    }
    // Reached only by a value outside the enumerators.
    return false;
}

void SHA256AddBlock(TSHA256Engine engine, TSHA256Digest& hash, const TSHA256Block& block) noexcept
{
    // Looks the function up on every call; TSHA256 keeps the pointer instead.
    SHA256BlockFunction(engine)(hash, block);
}

TSHA256Block SHA256BlockFromBytes(std::span<const std::uint8_t, SHA256BlockSize> bytes) noexcept
{
    return BlockWords(bytes.data());
}

TSHA256Bytes SHA256DigestBytes(const TSHA256Digest& digest) noexcept
{
    TSHA256Bytes bytes;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        StoreBigEndian32(digest[i], bytes.data() + 4 * i);
    }
    return bytes;
}

TSHA256::TSHA256(TSHA256Engine engine) noexcept : TSHA256(H0, 0, engine) {}

// The resumed blocks count towards the length: HMAC passes 1, so FLength starts at 64 and the
// final padding covers the key block too.
TSHA256::TSHA256(const TSHA256Digest& hash, std::uint64_t hashedBlocks, TSHA256Engine engine) noexcept
    : FAddBlock(SHA256BlockFunction(engine)), FHash(hash), FLength(hashedBlocks * SHA256BlockSize)
{}

TSHA256::~TSHA256()
{
    Wipe(FHash);
    Wipe(FPending);
}

void TSHA256::Update(std::span<const std::uint8_t> bytes) noexcept
{
    FLength += bytes.size();
    if (FPendingSize > 0) {
        // With 60 bytes pending and 10 given, 4 complete the block and the other 6 become the new
        // pending bytes.
        const std::size_t taken = std::min(bytes.size(), SHA256BlockSize - FPendingSize);
        std::copy_n(bytes.begin(), taken, FPending.begin() + static_cast<std::ptrdiff_t>(FPendingSize));
        FPendingSize += taken;
        bytes = bytes.subspan(taken);
        // Still short of a block, also when the input is empty. Going on would reset FPendingSize
        // and lose the bytes.
        if (FPendingSize < SHA256BlockSize) {
            return;
        }
        FAddBlock(FHash, BlockWords(FPending.data()));
        FPendingSize = 0;
    }
    // Whole blocks are hashed straight from the input, without a copy through FPending.
    for (; bytes.size() >= SHA256BlockSize; bytes = bytes.subspan(SHA256BlockSize)) {
        FAddBlock(FHash, BlockWords(bytes.data()));
    }
    // Nothing is pending here and fewer than 64 bytes remain, so they fit. FPendingSize therefore
    // stays below 64 between calls, which Finish() relies on.
    std::copy(bytes.begin(), bytes.end(), FPending.begin());
    FPendingSize = bytes.size();
}

TSHA256Digest TSHA256::Finish() const noexcept
{
    // FIPS 180-4, 5.1.1: the marker bit, zeros, and the length in bits,
    // in one block or, when fewer than 9 bytes are left, in two.
    std::array<std::uint8_t, 2 * SHA256BlockSize> tail{};
    std::copy_n(FPending.begin(), FPendingSize, tail.begin());
    tail[FPendingSize] = 0x80;
    // 55 pending bytes plus 9 make exactly 64, one block; 56 need a second, with the length in
    // bytes 120..127 of the tail.
    const std::size_t tailSize =
        FPendingSize + PaddingOverhead <= SHA256BlockSize ? SHA256BlockSize : 2 * SHA256BlockSize;
    StoreBigEndian64(FLength * 8U, tail.data() + tailSize - 8);
    TSHA256Digest hash = FHash;
    for (std::size_t offset = 0; offset < tailSize; offset += SHA256BlockSize) {
        FAddBlock(hash, BlockWords(tail.data() + offset));
    }
    return hash;
}

TSHA256Digest SHA256Digest(std::span<const std::uint8_t> bytes, TSHA256Engine engine) noexcept
{
    TSHA256 hash(engine);
    hash.Update(bytes);
    return hash.Finish();
}

} // namespace corvane
