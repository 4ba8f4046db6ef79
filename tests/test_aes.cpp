// SPDX-License-Identifier: MIT
#include "AES.h"
#include "AESVectors.h"
#include "TestHex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>

namespace corvane {
namespace {

// Tests AES-256 key expansion, the block cipher and its inverse, and the GF(2^8) multiplication.
// Hex text becomes key words or block bytes, a key is always expanded before a block is processed,
// and results are compared as hex text. Published vectors pin the cipher in both directions;
// random round trips then widen the coverage, and a table-free multiplication checks each product.
// The vector table is shared by two parameterised suites.
TAESKey KeyFromHex(std::string_view hex)
{
    const auto bytes = test::FromHex(hex);
    TAESKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Packs each word big-endian, as FIPS 197 does: bytes 60 3d eb 10 become 0x603deb10. The
        // text must hold at least four bytes for each key word, since the index is not checked.
        key[i] = std::uint32_t{bytes[4 * i]} << 24 | std::uint32_t{bytes[4 * i + 1]} << 16 |
                 std::uint32_t{bytes[4 * i + 2]} << 8 | std::uint32_t{bytes[4 * i + 3]};
    }
    return key;
}

// Copies however many bytes the text holds, so it must not exceed the block's size; a shorter text
// would leave zeros at the end.
TAESState BlockFromHex(std::string_view hex)
{
    const auto bytes = test::FromHex(hex);
    TAESState block{};
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

TEST(AESExpandKeyTest, Fips197AppendixA3)
{
    // 60 words: four for each of the 14 rounds plus four for the initial key addition. The first
    // eight are the key itself.
    const TAESExpandedKey expected = {
        0x603deb10, 0x15ca71be, 0x2b73aef0, 0x857d7781, 0x1f352c07, 0x3b6108d7, 0x2d9810a3, 0x0914dff4, 0x9ba35411,
        0x8e6925af, 0xa51a8b5f, 0x2067fcde, 0xa8b09c1a, 0x93d194cd, 0xbe49846e, 0xb75d5b9a, 0xd59aecb8, 0x5bf3c917,
        0xfee94248, 0xde8ebe96, 0xb5a9328a, 0x2678a647, 0x98312229, 0x2f6c79b3, 0x812c81ad, 0xdadf48ba, 0x24360af2,
        0xfab8b464, 0x98c5bfc9, 0xbebd198e, 0x268c3ba7, 0x09e04214, 0x68007bac, 0xb2df3316, 0x96e939e4, 0x6c518d80,
        0xc814e204, 0x76a9fb8a, 0x5025c02d, 0x59c58239, 0xde136967, 0x6ccc5a71, 0xfa256395, 0x9674ee15, 0x5886ca5d,
        0x2e2f31d7, 0x7e0af1fa, 0x27cf73c3, 0x749c47ab, 0x18501dda, 0xe2757e4f, 0x7401905a, 0xcafaaae3, 0xe4d59b34,
        0x9adf6ace, 0xbd10190d, 0xfe4890d1, 0xe6188d0b, 0x046df344, 0x706c631e,
    };
    TAESExpandedKey actual{};
    AESExpandKey(actual, KeyFromHex(test::Fips197A3Key));
    EXPECT_EQ(test::WordsToHex(actual), test::WordsToHex(expected));
}

struct TBlockCase {
    const char* name;
    const char* key;
    const char* plaintext;
    const char* ciphertext;
    const char* source;
};

// Each row read both ways: the cipher (FIPS 197, 5.1) takes the plaintext to
// the ciphertext, the inverse cipher (5.3) takes it back.
const TBlockCase BlockVectors[] = {
    {"fips197_c3", test::Fips197C3Key, test::Fips197C3Plaintext, test::Fips197C3Ciphertext, "FIPS 197 Appendix C.3"},
    {"sp800_38a_f51_block1", test::Fips197A3Key, "6bc1bee22e409f96e93d7e117393172a", "f3eed1bdb5d2a03c064b5a7e3db181f8",
     "NIST SP 800-38A F.5.1, ECB-AES256 block 1"},
    {"sp800_38a_f52_block4", test::Fips197A3Key, "f69f2445df4f9b17ad2b417be66c3710", "23304b7a39f9f3ff067d8d8f9e24ecc7",
     "NIST SP 800-38A F.5.1 and F.5.2, ECB-AES256 block 4"},
    {"gfsbox_zero_key", "0000000000000000000000000000000000000000000000000000000000000000",
     "014730f80ac625fe84f026c60bfd547d", "5c9d844ed46f9885085e5d6a4f94c7d7", "NIST CAVP AESAVS GFSbox256, count 0"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TBlockCase.
void PrintTo(const TBlockCase& c, std::ostream* out)
{
    *out << c.name;
}

// The name becomes part of the test's name, so each row needs a unique one made of letters, digits
// and underscores.
std::string BlockCaseName(const testing::TestParamInfo<TBlockCase>& row)
{
    return row.param.name;
}

class AESEncryptBlockTest : public testing::TestWithParam<TBlockCase> {};

TEST_P(AESEncryptBlockTest, MatchesVector)
{
    const TBlockCase& c = GetParam();
    TAESExpandedKey expandedKey{};
    AESExpandKey(expandedKey, KeyFromHex(c.key));
    // The cipher works in place, so block holds the plaintext before the call and the ciphertext
    // after it.
    TAESState block = BlockFromHex(c.plaintext);
    AESEncryptBlock(block, expandedKey);
    EXPECT_EQ(test::ToHex(block), c.ciphertext) << c.source;
}

INSTANTIATE_TEST_SUITE_P(Vectors, AESEncryptBlockTest, testing::ValuesIn(BlockVectors), BlockCaseName);

class AESDecryptBlockTest : public testing::TestWithParam<TBlockCase> {};

TEST_P(AESDecryptBlockTest, MatchesVector)
{
    const TBlockCase& c = GetParam();
    TAESExpandedKey expandedKey{};
    AESExpandKey(expandedKey, KeyFromHex(c.key));
    TAESState block = BlockFromHex(c.ciphertext);
    AESDecryptBlock(block, expandedKey);
    EXPECT_EQ(test::ToHex(block), c.plaintext) << c.source << ", inverse cipher";
}

INSTANTIATE_TEST_SUITE_P(Vectors, AESDecryptBlockTest, testing::ValuesIn(BlockVectors), BlockCaseName);

// Every byte value through every position, under random keys: the inverse
// undoes the cipher.
TEST(AESDecryptBlockTest, UndoesTheCipherOnRandomBlocks)
{
    // The fixed seed gives the same keys and blocks on every run, so a failing round can be
    // repeated.
    std::mt19937 random(197);
    const auto randomByte = [&random] { return static_cast<std::uint8_t>(random()); };
    for (int round = 0; round < 2000; ++round) {
        TAESKey key;
        std::generate(key.begin(), key.end(), [&random] { return static_cast<std::uint32_t>(random()); });
        TAESState plaintext;
        std::generate(plaintext.begin(), plaintext.end(), randomByte);
        TAESExpandedKey expandedKey{};
        AESExpandKey(expandedKey, key);
        // Works on a copy, because the original is needed for the comparison.
        TAESState block = plaintext;
        AESEncryptBlock(block, expandedKey);
        AESDecryptBlock(block, expandedKey);
        ASSERT_EQ(test::ToHex(block), test::ToHex(plaintext)) << "round " << round;
    }
}

// Multiplication by shift and xor, FIPS 197 4.2.1, independent of the tables.
std::uint8_t SlowMul(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t product = 0;
    for (; b != 0; b = static_cast<std::uint8_t>(b >> 1)) {
        if (b & 1) {
            product ^= a;
        }
        // When doubling pushes out the top bit, 0x1B folds it back: ae becomes 15c, then 47 after
        // the xor and the cast to eight bits.
        a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
    }
    return product;
}

TEST(GFMulTest, AgreesWithShiftAndXorForAllPairs)
{
    int mismatches = 0;
    // The counters are wider than a byte, as a std::uint8_t would wrap before reaching 256.
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            const auto x = static_cast<std::uint8_t>(a), y = static_cast<std::uint8_t>(b);
            // Counts each mismatch but reports only the first five, so a broken table does not
            // flood the output.
            if (GFMul(x, y) != SlowMul(x, y) && ++mismatches <= 5) {
                ADD_FAILURE() << std::hex << "GFMul(0x" << a << ", 0x" << b << ") = 0x" << unsigned{GFMul(x, y)}
                              << ", expected 0x" << unsigned{SlowMul(x, y)};
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace corvane
