// SPDX-License-Identifier: MIT
#include "SHA256.h"

#include <algorithm>
#include <cstddef>

namespace corvane {
namespace {

// FIPS 180-4, 4.2.2: the SHA-224 and SHA-256 round constants.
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

// FIPS 180-4, 5.3.3: the SHA-256 initial hash value H(0).
constexpr TSHA256Digest H0 = {
    0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19,
};

constexpr std::size_t BlockSize = 64;
// The 0x80 marker byte and the 64-bit bit count that close the padded message.
constexpr std::size_t PaddingOverhead = 9;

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
constexpr std::uint32_t Sigma0(std::uint32_t x) noexcept { return ROTR(x, 2) ^ ROTR(x, 13) ^ ROTR(x, 22); }
constexpr std::uint32_t Sigma1(std::uint32_t x) noexcept { return ROTR(x, 6) ^ ROTR(x, 11) ^ ROTR(x, 25); }
constexpr std::uint32_t sigma0(std::uint32_t x) noexcept { return ROTR(x, 7) ^ ROTR(x, 18) ^ (x >> 3); }
constexpr std::uint32_t sigma1(std::uint32_t x) noexcept { return ROTR(x, 17) ^ ROTR(x, 19) ^ (x >> 10); }

// Message words are big-endian (FIPS 180-4, 3.1), whatever the machine's order.
constexpr std::uint32_t LoadBigEndian32(const std::uint8_t* p) noexcept
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

constexpr void StoreBigEndian64(std::uint64_t v, std::uint8_t* p) noexcept
{
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}

void AddCompressedBlock(TSHA256Digest& hash, const std::uint8_t* block) noexcept
{
    TSHA256Digest working;
    SHA256Compress(hash, block, working);
    for (std::size_t i = 0; i < hash.size(); ++i) {
        hash[i] += working[i];
    }
}

} // namespace

void SHA256Compress(const TSHA256Digest& hash, const std::uint8_t* block, TSHA256Digest& working) noexcept
{
    // FIPS 180-4, 6.2.2 step 1: the message schedule.
    std::array<std::uint32_t, 64> W;
    for (std::size_t t = 0; t < 16; ++t) {
        W[t] = LoadBigEndian32(block + 4 * t);
    }
    for (std::size_t t = 16; t < 64; ++t) {
        W[t] = sigma1(W[t - 2]) + W[t - 7] + sigma0(W[t - 15]) + W[t - 16];
    }

    std::uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3];
    std::uint32_t e = hash[4], f = hash[5], g = hash[6], h = hash[7];
    for (std::size_t t = 0; t < 64; ++t) {
        const std::uint32_t T1 = h + Sigma1(e) + Ch(e, f, g) + K[t] + W[t];
        const std::uint32_t T2 = Sigma0(a) + Maj(a, b, c);
        h = g;
        g = f;
        f = e;
        e = d + T1;
        d = c;
        c = b;
        b = a;
        a = T1 + T2;
    }
    working = {a, b, c, d, e, f, g, h};
}

TSHA256Digest SHA256Digest(std::string_view text) noexcept
{
    TSHA256Digest hash = H0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();

    // Whole blocks are hashed where they lie; only the tail is copied into
    // the padded last one or two blocks (FIPS 180-4, 5.1.1).
    const std::size_t whole = length / BlockSize * BlockSize;
    for (std::size_t offset = 0; offset < whole; offset += BlockSize) {
        AddCompressedBlock(hash, bytes + offset);
    }

    std::array<std::uint8_t, 2 * BlockSize> tail{};
    const std::size_t rest = length - whole;
    std::copy_n(bytes + whole, rest, tail.begin());
    tail[rest] = 0x80;
    const std::size_t tailSize = rest + PaddingOverhead <= BlockSize ? BlockSize : 2 * BlockSize;
    StoreBigEndian64(static_cast<std::uint64_t>(length) * 8U, tail.data() + tailSize - 8);
    for (std::size_t offset = 0; offset < tailSize; offset += BlockSize) {
        AddCompressedBlock(hash, tail.data() + offset);
    }
    return hash;
}

} // namespace corvane
