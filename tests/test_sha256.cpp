// SPDX-License-Identifier: MIT
#include "SHA256.h"
#include "TestHex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {
namespace {

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores; the source is printed when the digest differs.
struct TDigestCase {
    const char* name;
    std::string message;
    const char* digest; // hex
    const char* source;
};

// Bytes (37 i + 11) mod 256: every value occurs, NUL and 0x80..0xFF included.
std::string Pattern(std::size_t length)
{
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        // The mask keeps the low byte: i = 0 gives 11, i = 4 gives 159, and i = 7 gives 270, which
        // wraps to 14.
        bytes += static_cast<char>((i * 37 + 11) & 0xFF);
    }
    return bytes;
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    // Converting char to uint8_t wraps modulo 256, so a negative char comes out as 0x80 to 0xFF
    // whether or not char is signed.
    return {text.begin(), text.end()};
}

class SHA256DigestTest : public testing::TestWithParam<TDigestCase> {};

// Padding adds at least nine bytes, so 64 bytes need a second block and 120 need a third. The
// million letters fill 15625 blocks exactly, and the padding then takes one of its own.
TEST_P(SHA256DigestTest, MatchesReferenceDigest)
{
    const TDigestCase& c = GetParam();
    // Naming the portable engine keeps the result independent of what the processor offers.
    EXPECT_EQ(test::WordsToHex(SHA256Digest(Bytes(c.message), TSHA256Engine::Portable)), c.digest) << c.source;
}

// The lengths sit on the padding boundaries: 55 bytes still fit one block
// with the marker and the count, 56 need a second; 119 fill two exactly.
INSTANTIATE_TEST_SUITE_P(
    Vectors, SHA256DigestTest,
    testing::Values(TDigestCase{"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                                "FIPS 180-4 example, one block"},
                    TDigestCase{"two_blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                                "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
                                "FIPS 180-4 example, two blocks"},
                    TDigestCase{"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
                                "NIST CAVP SHA256ShortMsg, Len = 0"},
                    TDigestCase{"len55", Pattern(55),
                                "2900465fcb533e05a158fd2b3be0e5e3b03740d83060aa3580e0d98a96bf2384", "Python hashlib"},
                    TDigestCase{"len56", Pattern(56),
                                "31454ff48ef36af2f08fd511bdc37d9d5855ac23e992e5ff5445cb6b7674a674", "Python hashlib"},
                    TDigestCase{"len64", Pattern(64),
                                "94eb5de4943613fd048dc93393ab06877405faa39c11f53e9386083339833e7e", "Python hashlib"},
                    TDigestCase{"len119", Pattern(119),
                                "b0dc41b1a384e2f1203f0351b38fbeaafceef577ce1191d5bfc25da39f721eae", "Python hashlib"},
                    TDigestCase{"len120", Pattern(120),
                                "5df24dd802ac26132ce608dcb5f09841eef039ee0f152acf98d26d17fe4e88e6", "Python hashlib"},
                    TDigestCase{"million_a", std::string(1000000, 'a'),
                                "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
                                "FIPS 180-2 Appendix B.3, long message"}),
    [](const testing::TestParamInfo<TDigestCase>& row) { return row.param.name; });

} // namespace
} // namespace corvane
