// SPDX-License-Identifier: MIT
#include "AESCBC.h"
#include "AESVectors.h"
#include "ReferenceCrypto.h"
#include "TestCpu.h"
#include "TestHex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace corvane {

// Test names and failure messages show the engine by name.
void PrintTo(TAESEngine engine, std::ostream* out)
{
    *out << (engine == TAESEngine::AESNI ? "AESNI" : "Portable");
}

namespace {

using TBytes = std::vector<std::uint8_t>;

// Packs each group of four bytes into one word, first byte highest: 00 01 02 03 becomes
// 0x00010203. There is no length check, so the caller must pass at least four bytes for each word
// of the key.
TAESKey KeyFromBytes(std::span<const std::uint8_t> bytes)
{
    TAESKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Each byte is widened to 32 bits unsigned before the shift; left as a byte it would
        // promote to signed int, and a value of 0x80 or more would be shifted into the sign bit.
        key[i] = std::uint32_t{bytes[4 * i]} << 24 | std::uint32_t{bytes[4 * i + 1]} << 16 |
                 std::uint32_t{bytes[4 * i + 2]} << 8 | std::uint32_t{bytes[4 * i + 3]};
    }
    return key;
}

TAESExpandedKey ExpandedKey(std::span<const std::uint8_t> keyBytes)
{
    TAESExpandedKey expandedKey{};
    AESExpandKey(expandedKey, KeyFromBytes(keyBytes));
    return expandedKey;
}

// Takes only the leading bytes that fill a state and ignores the rest, so a longer span may be
// passed; a shorter one would be read past its end.
TAESState StateFromBytes(std::span<const std::uint8_t> bytes)
{
    TAESState state{};
    std::copy_n(bytes.begin(), state.size(), state.begin());
    return state;
}

// Compares block by block and reports the first differing block in hex, so a
// failure on thousands of blocks stays readable.
testing::AssertionResult SameBlocks(const TBytes& expected, const TBytes& actual)
{
    // The sizes must match before the loop, which takes its bounds from expected alone and reads
    // actual at the same offsets.
    if (expected.size() != actual.size()) {
        return testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
    }
    for (std::size_t offset = 0; offset < expected.size(); offset += 16) {
        // The last piece may be short. With 64 blocks and 15 stray bytes, 1039 in all, the piece
        // at offset 1024 is 15 bytes long and a difference there is reported as block 64 of 64.
        const std::size_t length = std::min<std::size_t>(16, expected.size() - offset);
        const std::span<const std::uint8_t> want(expected.data() + offset, length);
        const std::span<const std::uint8_t> got(actual.data() + offset, length);
        if (!std::equal(want.begin(), want.end(), got.begin())) {
            return testing::AssertionFailure()
                   << "block " << offset / 16 << " of " << expected.size() / 16 << "\n  expected " << test::ToHex(want)
                   << "\n  actual   " << test::ToHex(got);
        }
    }
    return testing::AssertionSuccess();
}

// Goes through the PrintTo overload above, so failure messages and generated test names spell an
// engine the same way. The result becomes part of a test name and must stay letters, digits and
// underscores.
std::string EngineName(TAESEngine engine)
{
    return testing::PrintToString(engine);
}

// Every test runs once per engine; an engine this processor lacks is skipped.
template <typename TParam>
class TEngineTest : public testing::TestWithParam<std::tuple<TAESEngine, TParam>> {
protected:
    // The base class depends on TParam, so GetParam is found only through this->.
    TAESEngine Engine() const { return std::get<0>(this->GetParam()); }
    const TParam& Case() const { return std::get<1>(this->GetParam()); }

    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies may use Engine() without
        // asking again.
        if (!AESEngineSupported(Engine())) {
            GTEST_SKIP() << "this processor has no " << EngineName(Engine()) << " instructions";
        }
    }
};

const auto Engines = testing::Values(TAESEngine::Portable, TAESEngine::AESNI);

struct TCBCVector {
    const char* name;
    const char* key;
    const char* iv;
    const char* plaintext;
    const char* ciphertext;
    // Used only in failure messages, to say where the vector comes from.
    const char* source;
};

void PrintTo(const TCBCVector& c, std::ostream* out)
{
    *out << c.name;
}

using AESEncryptCBCVectorTest = TEngineTest<TCBCVector>;

// Works in place on one buffer: the plaintext is encrypted and checked, then that same buffer is
// decrypted back. The second half therefore depends on the first having given the right
// ciphertext.
TEST_P(AESEncryptCBCVectorTest, MatchesPublishedVector)
{
    const TCBCVector& c = Case();
    TAESState chain = StateFromBytes(test::FromHex(c.iv));
    TBytes blocks = test::FromHex(c.plaintext);
    const TBytes expected = test::FromHex(c.ciphertext);

    AESEncryptCBC(Engine(), ExpandedKey(test::FromHex(c.key)), chain, blocks);

    EXPECT_TRUE(SameBlocks(expected, blocks)) << c.source;
    // CBC mixes each plaintext block with the ciphertext block before it, so the chain handed back
    // must be the last ciphertext block for a following call to carry on.
    EXPECT_EQ(test::ToHex(chain), test::ToHex(std::span(expected).last(16))) << "chain out, " << c.source;

    // Encryption has moved the chain on to the last ciphertext block; decryption has to start from
    // the initial vector again.
    chain = StateFromBytes(test::FromHex(c.iv));
    AESDecryptCBC(Engine(), ExpandedKey(test::FromHex(c.key)), chain, blocks);
    EXPECT_TRUE(SameBlocks(test::FromHex(c.plaintext), blocks)) << "decrypted, " << c.source;
    // The buffer holds plaintext by now, so the last ciphertext block is taken from expected.
    EXPECT_EQ(test::ToHex(chain), test::ToHex(std::span(expected).last(16))) << "chain out of decryption";
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, AESEncryptCBCVectorTest,
    testing::Combine(Engines,
                     testing::Values(
                         // One block under the zero initial vector is the bare cipher.
                         TCBCVector{"fips197_c3", test::Fips197C3Key, "00000000000000000000000000000000",
                                    test::Fips197C3Plaintext, test::Fips197C3Ciphertext, "FIPS 197 Appendix C.3"},
                         TCBCVector{"sp800_38a_f25", test::Fips197A3Key, "000102030405060708090a0b0c0d0e0f",
                                    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
                                    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                                    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b",
                                    "NIST SP 800-38A F.2.5, CBC-AES256.Encrypt"})),
    [](const auto& row) { return EngineName(std::get<0>(row.param)) + "_" + std::get<1>(row.param).name; });

// A random message of `blocks` whole blocks, key and initial vector drawn
// from a generator seeded by the size, so every run sees the same bytes.
struct TRandomCase {
    std::size_t blocks;
    std::size_t strayBytes; // bytes after the last whole block
};

void PrintTo(const TRandomCase& c, std::ostream* out)
{
    *out << c.blocks << " blocks + " << c.strayBytes << " bytes";
}

struct TRandomInput {
    TBytes key;
    TBytes iv;
    TBytes message;
};

TRandomInput RandomInput(const TRandomCase& c)
{
    // Only the block count goes into the seed, so the cases {0, 0} and {0, 7} share their key and
    // initial vector.
    std::mt19937 random(static_cast<std::mt19937::result_type>(20240 + c.blocks));
    // The generator is captured by reference so that each call continues one sequence. A copy
    // would restart it, and the initial vector would repeat the first half of the key. Changing
    // the order of the three calls below changes the data.
    const auto bytes = [&random](std::size_t count) {
        TBytes result(count);
        std::generate(result.begin(), result.end(), [&random] { return static_cast<std::uint8_t>(random()); });
        return result;
    };
    TRandomInput input;
    input.key = bytes(32);
    input.iv = bytes(16);
    input.message = bytes(16 * c.blocks + c.strayBytes);
    return input;
}

// AES-256-CBC without padding by OpenSSL (CNG on Windows), the independent
// reference.
TBytes ReferenceEncryptCBC(const TRandomInput& input, std::size_t length)
{
    test::TReferenceDigest key{};
    test::TReferenceIV iv{};
    std::copy(input.key.begin(), input.key.end(), key.begin());
    std::copy(input.iv.begin(), input.iv.end(), iv.begin());
    // Only the whole blocks go to the reference, since a cipher without padding cannot take a
    // partial one.
    const std::string message(input.message.begin(), input.message.begin() + static_cast<std::ptrdiff_t>(length));
    const std::string ciphertext = test::ReferenceAES256CBC(key, message, iv);
    return TBytes(ciphertext.begin(), ciphertext.end());
}

using AESEncryptCBCRandomTest = TEngineTest<TRandomCase>;

TEST_P(AESEncryptCBCRandomTest, MatchesTheReferenceInOneCallAndInPieces)
{
    const TRandomInput input = RandomInput(Case());
    const std::size_t wholeLength = 16 * Case().blocks;
    TBytes expected = ReferenceEncryptCBC(input, wholeLength);
    // The stray tail is left as it was.
    expected.insert(expected.end(), input.message.begin() + static_cast<std::ptrdiff_t>(wholeLength),
                    input.message.end());
    const TAESExpandedKey expandedKey = ExpandedKey(input.key);
    // With no blocks the chain must come back as the initial vector, and wholeLength - 16 would
    // wrap around. Otherwise the subspan runs on through the stray tail, of which StateFromBytes
    // takes only the first 16 bytes.
    const TAESState lastBlock =
        Case().blocks == 0 ? StateFromBytes(input.iv) : StateFromBytes(std::span(expected).subspan(wholeLength - 16));

    // Encryption overwrites its buffer, so each run works on a copy and input.message stays intact
    // for the final comparison.
    TBytes whole = input.message;
    TAESState chain = StateFromBytes(input.iv);
    // The stray tail is passed in here, unlike in the runs by pieces, so this call shows that a
    // partial block is left alone.
    AESEncryptCBC(Engine(), expandedKey, chain, whole);
    EXPECT_TRUE(SameBlocks(expected, whole)) << "one call";
    EXPECT_EQ(test::ToHex(chain), test::ToHex(lastBlock)) << "chain out of one call";

    // The way a stream is encrypted: pieces of 1, 2, 3, 1, 2, 3, ... blocks,
    // the chain carried from each call into the next.
    TBytes pieces = input.message;
    chain = StateFromBytes(input.iv);
    std::size_t offset = 0;
    for (std::size_t n = 1; offset < wholeLength; n = n % 3 + 1) {
        // The last piece is cut to what remains: 17 blocks go as 1, 2, 3, 1, 2, 3, 1, 2 and then 2
        // instead of 3.
        const std::size_t length = std::min(16 * n, wholeLength - offset);
        AESEncryptCBC(Engine(), expandedKey, chain, std::span(pieces).subspan(offset, length));
        offset += length;
    }
    EXPECT_TRUE(SameBlocks(expected, pieces)) << "in pieces";
    EXPECT_EQ(test::ToHex(chain), test::ToHex(lastBlock)) << "chain out of the last piece";

    // Decrypted in pieces of 3, 2, 1, ... blocks, the stray tail untouched.
    chain = StateFromBytes(input.iv);
    offset = 0;
    // Counts down where encryption counted up, so most cuts fall elsewhere: 17 blocks go as 3, 2,
    // 1, 3, 2, 1, 3, 2.
    for (std::size_t n = 3; offset < wholeLength; n = n == 1 ? 3 : n - 1) {
        const std::size_t length = std::min(16 * n, wholeLength - offset);
        AESDecryptCBC(Engine(), expandedKey, chain, std::span(pieces).subspan(offset, length));
        offset += length;
    }
    EXPECT_TRUE(SameBlocks(input.message, pieces)) << "decrypted in pieces";
    EXPECT_EQ(test::ToHex(chain), test::ToHex(lastBlock)) << "chain out of decryption";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AESEncryptCBCRandomTest,
    testing::Combine(Engines, testing::Values(TRandomCase{0, 0}, TRandomCase{0, 7}, TRandomCase{1, 0},
                                              TRandomCase{2, 0}, TRandomCase{3, 0}, TRandomCase{17, 0},
                                              TRandomCase{64, 15}, TRandomCase{1001, 0}, TRandomCase{4097, 0})),
    [](const auto& row) {
        // Both numbers go into the name because names must be unique within the suite: {64, 15} on
        // the portable engine gives Portable_64_blocks_15_stray.
        const TRandomCase& c = std::get<1>(row.param);
        return EngineName(std::get<0>(row.param)) + "_" + std::to_string(c.blocks) + "_blocks_" +
               std::to_string(c.strayBytes) + "_stray";
    });

// The engine asked for runs where this processor has it (as the system
// reports it), the portable one where it does not, and each call says which
// ran: asking for the portable steps must rule the hardware out.
TEST(AESCBCEngineTest, RunsTheEngineAskedForWhereTheProcessorHasIt)
{
    // Asked of the system rather than of AESEngineSupported, which is itself checked against this
    // answer below.
    const std::optional<bool> aes = test::CpuHasFlag("aes");
    if (!aes) {
        GTEST_SKIP() << "no /proc/cpuinfo to say what the processor has";
    }
    const TAESExpandedKey expandedKey = ExpandedKey(test::FromHex(test::Fips197C3Key));
    const struct {
        TAESEngine asked;
        TAESEngine expected;
    } rows[] = {{TAESEngine::Portable, TAESEngine::Portable},
                {TAESEngine::AESNI, *aes ? TAESEngine::AESNI : TAESEngine::Portable}};
    for (const auto& row : rows) {
        // The data does not matter here, only the engine each call returns; two zero blocks give
        // it something to work on.
        TAESState chain{};
        TBytes blocks(32);
        EXPECT_EQ(EngineName(AESEncryptCBC(row.asked, expandedKey, chain, blocks)), EngineName(row.expected))
            << "encrypting, asked for " << EngineName(row.asked);
        EXPECT_EQ(EngineName(AESDecryptCBC(row.asked, expandedKey, chain, blocks)), EngineName(row.expected))
            << "decrypting, asked for " << EngineName(row.asked);
        // Support must agree with the table: without the aes flag the second row asks for AESNI
        // but expects Portable, so AESEngineSupported has to return false.
        EXPECT_EQ(AESEngineSupported(row.asked), row.expected == row.asked) << EngineName(row.asked);
    }
}

} // namespace
} // namespace corvane
