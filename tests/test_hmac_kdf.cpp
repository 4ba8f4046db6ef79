// SPDX-License-Identifier: MIT
// SHA-256 in pieces and on both engines, HMAC-SHA256, PBKDF2-HMAC-SHA256 and
// HKDF-Expand-SHA256.
#include "ConstantTime.h"
#include "HMAC.h"
#include "KeyDerivation.h"
#include "ReferenceCrypto.h"
#include "ReferenceSealedCrypto.h"
#include "SHA256.h"
#include "TestHex.h"
#include "TestCpu.h"
#include "TestJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace corvane {

// Test names and failure messages show the engine by name.
void PrintTo(TSHA256Engine engine, std::ostream* out)
{
    *out << (engine == TSHA256Engine::SHANI ? "SHANI" : "Portable");
}

namespace {

using TBytes = std::vector<std::uint8_t>;

std::string EngineName(TSHA256Engine engine)
{
    return testing::PrintToString(engine);
}

const auto Engines = testing::Values(TSHA256Engine::Portable, TSHA256Engine::SHANI);

// Every test runs once per engine; an engine this processor lacks is skipped.
class TEngineTest : public testing::TestWithParam<TSHA256Engine> {
protected:
    TSHA256Engine Engine() const { return GetParam(); }

    void SetUp() override
    {
        if (!SHA256EngineSupported(Engine())) {
            GTEST_SKIP() << "this processor has no " << EngineName(Engine()) << " instructions";
        }
    }
};

const auto EngineTestName = [](const testing::TestParamInfo<TSHA256Engine>& row) { return EngineName(row.param); };

TBytes Bytes(std::string_view text)
{
    return TBytes(text.begin(), text.end());
}

// Bytes (37 i + 11) mod 256, as in test_sha256.cpp.
TBytes Pattern(std::size_t length)
{
    TBytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
    }
    return bytes;
}

// Wycheproof test-vector files (tests/vectors/wycheproof), or a
// skip when they are not there.
#define LOAD_VECTORS(json, fileName)                                                                                   \
    const std::optional<test::TJson> json = test::LoadTestVectors(fileName);                                           \
    if (!json) {                                                                                                       \
        GTEST_SKIP() << fileName << " not found in " << CORVANE_TEST_VECTOR_DIR;                                       \
    }

// ---- SHA-256 fed in pieces, on each engine ------------------------------

using SHA256EngineTest = TEngineTest;

// OpenSSL (CNG on Windows) is the reference. Lengths cross the one- and two-block padding boundaries, and
// the pieces (1, 2, ..., 7 bytes, then the rest) cross block edges.
TEST_P(SHA256EngineTest, PiecesGiveTheOneCallDigest)
{
    for (const std::size_t length : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 1000}) {
        const TBytes message = Pattern(length);
        TSHA256 hash(Engine());
        std::span<const std::uint8_t> rest(message);
        for (std::size_t piece = 1; !rest.empty(); piece = piece % 7 + 1) {
            const std::size_t take = std::min(piece, rest.size());
            hash.Update(rest.first(take));
            rest = rest.subspan(take);
        }
        const std::string expected = test::ToHex(
            test::ReferenceSHA256(std::string_view(reinterpret_cast<const char*>(message.data()), message.size())));
        EXPECT_EQ(test::WordsToHex(hash.Finish()), expected) << length << " bytes";
        // Finish leaves the hash as it was.
        EXPECT_EQ(test::WordsToHex(hash.Finish()), expected) << length << " bytes, twice";
    }
}

// The engine's single block against the portable one on many random states
// and blocks, so a fault in any lane or round shows.
TEST_P(SHA256EngineTest, AddBlockMatchesPortableOnRandomBlocks)
{
    std::mt19937 random(5869);
    for (int round = 0; round < 1000; ++round) {
        TSHA256Digest hash;
        TSHA256Block block;
        std::generate(hash.begin(), hash.end(), [&random] { return static_cast<std::uint32_t>(random()); });
        std::generate(block.begin(), block.end(), [&random] { return static_cast<std::uint32_t>(random()); });
        TSHA256Digest expected = hash;
        SHA256AddBlock(TSHA256Engine::Portable, expected, block);
        SHA256AddBlock(Engine(), hash, block);
        ASSERT_EQ(test::WordsToHex(hash), test::WordsToHex(expected)) << "block " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SHA256EngineTest, Engines, EngineTestName);

// The SHA instructions run where the processor reports them, the portable
// rounds where it does not or where they are asked for.
TEST(SHA256EngineSupportedTest, FollowsWhatTheProcessorReports)
{
    const std::optional<bool> sha = test::CpuHasFlag("sha_ni");
    if (!sha) {
        GTEST_SKIP() << "no /proc/cpuinfo to say what the processor has";
    }
    EXPECT_TRUE(SHA256EngineSupported(TSHA256Engine::Portable));
    EXPECT_EQ(SHA256EngineSupported(TSHA256Engine::SHANI), *sha);
}

// ---- HMAC-SHA256 ----------------------------------------------------------

using HMACSHA256Test = TEngineTest;

// Wycheproof hmac_sha256_test.json: keys shorter than, as long as and
// longer than a block, and tags flipped bit by bit. Groups of 128-bit tags
// hold truncated tags: their first 16 bytes must match exactly when valid.
TEST_P(HMACSHA256Test, WycheproofVectors)
{
    LOAD_VECTORS(json, "hmac_sha256_test.json");
    int checked = 0;
    for (const test::TJson& group : (*json)["testGroups"].Items()) {
        const std::size_t tagSize = static_cast<std::size_t>(group["tagSize"].Integer()) / 8;
        for (const test::TJson& t : group["tests"].Items()) {
            const TBytes key = test::FromHex(t["key"].Text());
            const TBytes msg = test::FromHex(t["msg"].Text());
            const TBytes tag = test::FromHex(t["tag"].Text());
            const bool valid = t["result"].Text() == "valid";
            const std::string where = "tcId " + t["tcId"].Text() + " (" + t["comment"].Text() + ")";

            const TSHA256Bytes mac = THMACSHA256(key, Engine()).Mac(msg);
            const std::span<const std::uint8_t> macPrefix = std::span(mac).first(tagSize);
            EXPECT_EQ(ConstantTimeEqual(macPrefix, tag), valid)
                << where << "\n  expected " << t["tag"].Text() << "\n  actual   " << test::ToHex(macPrefix);
            ++checked;
        }
    }
    EXPECT_EQ(checked, (*json)["numberOfTests"].Integer());
}

// RFC 4231 test case 6 (a 131-byte key, hashed first) fed in pieces, and the
// same key object reused for a second message.
TEST_P(HMACSHA256Test, KeyObjectInPiecesAndReused)
{
    const THMACSHA256 hmac(TBytes(131, 0xAA), Engine());
    TSHA256 inner = hmac.Begin();
    inner.Update(Bytes("Test Using Larger Than Bl"));
    inner.Update(Bytes("ock-Size Key - Hash Key First"));
    EXPECT_EQ(test::ToHex(hmac.End(inner)), "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54")
        << "RFC 4231 test case 6";
    EXPECT_EQ(test::ToHex(hmac.Mac(Bytes("Test Using Larger Than Block-Size Key - Hash Key First"))),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54")
        << "RFC 4231 test case 6, the key object reused";
    EXPECT_EQ(test::ToHex(THMACSHA256(Bytes("Jefe"), Engine()).Mac(Bytes("what do ya want for nothing?"))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843")
        << "RFC 4231 test case 2";
}

INSTANTIATE_TEST_SUITE_P(Engines, HMACSHA256Test, Engines, EngineTestName);

TEST(ConstantTimeEqualTest, EveryByteAndTheLengthCount)
{
    const TBytes a = Pattern(32);
    EXPECT_TRUE(ConstantTimeEqual(a, a));
    EXPECT_TRUE(ConstantTimeEqual(TBytes{}, TBytes{}));
    for (std::size_t i = 0; i < a.size(); ++i) {
        TBytes b = a;
        b[i] ^= 0x80;
        EXPECT_FALSE(ConstantTimeEqual(a, b)) << "byte " << i << " differs";
    }
    EXPECT_FALSE(ConstantTimeEqual(a, std::span(a).first(31))) << "a prefix";
    EXPECT_FALSE(ConstantTimeEqual(TBytes{}, a)) << "empty against full";
}

// ---- PBKDF2-HMAC-SHA256 ---------------------------------------------------

using PBKDF2Test = TEngineTest;

// Wycheproof pbkdf2_hmacsha256_test.json: RFC 7914's two vectors (one with
// 80000 iterations, the one long case here), empty, long and non-UTF-8
// passwords, and key lengths that end inside a block (16, 42, 65 bytes).
TEST_P(PBKDF2Test, WycheproofVectors)
{
    LOAD_VECTORS(json, "pbkdf2_hmacsha256_test.json");
    int checked = 0;
    for (const test::TJson& group : (*json)["testGroups"].Items()) {
        for (const test::TJson& t : group["tests"].Items()) {
            ASSERT_EQ(t["result"].Text(), "valid")
                << "tcId " << t["tcId"].Text() << ": no invalid PBKDF2 case is expected";
            TBytes dk(static_cast<std::size_t>(t["dkLen"].Integer()));
            PBKDF2HMACSHA256(test::FromHex(t["password"].Text()), test::FromHex(t["salt"].Text()),
                             static_cast<std::uint32_t>(t["iterationCount"].Integer()), dk, Engine());
            EXPECT_EQ(test::ToHex(dk), t["dk"].Text()) << "tcId " << t["tcId"].Text();
            ++checked;
        }
    }
    EXPECT_EQ(checked, (*json)["numberOfTests"].Integer());
}

struct TPBKDF2Case {
    std::size_t passwordLength;
    std::size_t saltLength;
    std::uint32_t iterations;
    std::size_t keyLength;
};

// Random passwords around the block size (hashed first past 64 bytes) and
// key lengths around the 32-byte blocks of the output, against OpenSSL (CNG
// on Windows).
TEST_P(PBKDF2Test, MatchesTheReferenceOnRandomInputs)
{
    std::mt19937 random(8018);
    const auto bytes = [&random](std::size_t count) {
        TBytes result(count);
        std::generate(result.begin(), result.end(), [&random] { return static_cast<std::uint8_t>(random()); });
        return result;
    };
    for (const TPBKDF2Case c :
         {TPBKDF2Case{0, 16, 1, 32}, TPBKDF2Case{1, 0, 2, 1}, TPBKDF2Case{32, 16, 3, 31}, TPBKDF2Case{63, 16, 17, 33},
          TPBKDF2Case{64, 16, 100, 64}, TPBKDF2Case{65, 16, 1000, 65}, TPBKDF2Case{200, 100, 5, 96}}) {
        const TBytes password = bytes(c.passwordLength);
        const TBytes salt = bytes(c.saltLength);
        TBytes dk(c.keyLength);
        PBKDF2HMACSHA256(password, salt, c.iterations, dk, Engine());
        EXPECT_EQ(test::ToHex(dk),
                  test::ToHex(test::ReferencePBKDF2HMACSHA256(password, salt, c.iterations, c.keyLength)))
            << c.passwordLength << "-byte password, " << c.saltLength << "-byte salt, " << c.iterations
            << " iterations, " << c.keyLength << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, PBKDF2Test, Engines, EngineTestName);

TEST(PBKDF2ArgumentTest, ZeroIterationsRefused)
{
    TBytes dk(32);
    EXPECT_THROW(PBKDF2HMACSHA256(Bytes("password"), Bytes("salt"), 0, dk, TSHA256Engine::Portable),
                 std::invalid_argument);
}

// ---- HKDF-Expand-SHA256 ---------------------------------------------------

struct THKDFCase {
    const char* name;
    const char* prk;
    const char* info;
    const char* okm;
};

void PrintTo(const THKDFCase& c, std::ostream* out)
{
    *out << c.name;
}

class HKDFExpandTest : public testing::TestWithParam<std::tuple<TSHA256Engine, THKDFCase>> {
protected:
    void SetUp() override
    {
        if (!SHA256EngineSupported(std::get<0>(GetParam()))) {
            GTEST_SKIP() << "this processor has no " << EngineName(std::get<0>(GetParam())) << " instructions";
        }
    }
};

// RFC 5869 Appendix A: PRK to OKM, the expand step alone.
TEST_P(HKDFExpandTest, RFC5869Vectors)
{
    const auto& [engine, c] = GetParam();
    TBytes okm(test::FromHex(c.okm).size());
    HKDFExpandSHA256(test::FromHex(c.prk), test::FromHex(c.info), okm, engine);
    EXPECT_EQ(test::ToHex(okm), c.okm);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, HKDFExpandTest,
    testing::Combine(
        Engines,
        testing::Values(
            THKDFCase{"rfc5869_a1", "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5",
                      "f0f1f2f3f4f5f6f7f8f9",
                      "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
            THKDFCase{"rfc5869_a2", "06a6b88c5853361a06104c9ceb35b45cef760014904671014a193f40c15fc244",
                      "b0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdd"
                      "dedfe0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
                      "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e5"
                      "90e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
            THKDFCase{"rfc5869_a3", "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04", "",
                      "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"})),
    [](const auto& row) { return EngineName(std::get<0>(row.param)) + "_" + std::get<1>(row.param).name; });

TEST(HKDFArgumentTest, LongestOutputAndOneByteMore)
{
    const TBytes prk = Pattern(32);
    TBytes okm(255 * 32);
    HKDFExpandSHA256(prk, Bytes("info"), okm, TSHA256Engine::Portable);
    // The last block is T(255): the one-byte counter reaches 0xFF, no wrap.
    TSHA256Bytes previous;
    std::copy_n(okm.end() - 64, 32, previous.begin());
    TBytes input(previous.begin(), previous.end());
    for (const char c : std::string_view("info")) {
        input.push_back(static_cast<std::uint8_t>(c));
    }
    input.push_back(0xFF);
    EXPECT_EQ(test::ToHex(std::span(okm).last(32)), test::ToHex(THMACSHA256(prk, TSHA256Engine::Portable).Mac(input)));
    TBytes tooLong(255 * 32 + 1);
    EXPECT_THROW(HKDFExpandSHA256(prk, Bytes("info"), tooLong, TSHA256Engine::Portable), std::invalid_argument);
}

} // namespace
} // namespace corvane
