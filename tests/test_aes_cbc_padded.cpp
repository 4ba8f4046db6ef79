// SPDX-License-Identifier: MIT
// AES-256-CBC with PKCS #7 padding.
#include "AES.h"
#include "AESCBCPadded.h"
#include "ReferenceSealedCrypto.h"
#include "TestHex.h"
#include "TestJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace corvane {
namespace {

using TBytes = std::vector<std::uint8_t>;

TAESExpandedKey ExpandedKey(std::span<const std::uint8_t> keyBytes)
{
    TAESExpandedKey expandedKey{};
    AESExpandKey(expandedKey, AESKeyFromBytes(keyBytes.first<32>()));
    return expandedKey;
}

// The plaintext AESDecryptCBCPadded leaves at the start of a copy of the
// ciphertext, or nothing when it refuses.
std::optional<TBytes> Decrypted(TAESEngine engine, const TAESExpandedKey& expandedKey, const TAESState& iv,
                                TBytes blocks)
{
    const std::optional<std::size_t> length = AESDecryptCBCPadded(engine, expandedKey, iv, blocks);
    if (!length) {
        return std::nullopt;
    }
    blocks.resize(*length);
    return blocks;
}

TAESState StateFromBytes(std::span<const std::uint8_t> bytes)
{
    TAESState state{};
    std::copy_n(bytes.begin(), state.size(), state.begin());
    return state;
}

std::string EngineName(TAESEngine engine)
{
    return engine == TAESEngine::AESNI ? "AESNI" : "Portable";
}

// ---- CBC with PKCS #7 padding ---------------------------------------------

class AESCBCPaddedTest : public testing::TestWithParam<TAESEngine> {
protected:
    TAESEngine Engine() const { return GetParam(); }

    void SetUp() override
    {
        if (!AESEngineSupported(Engine())) {
            GTEST_SKIP() << "this processor has no " << EngineName(Engine()) << " instructions";
        }
    }
};

// Wycheproof aes_cbc_pkcs5_test.json, its 256-bit key group: messages of 0
// to 40 bytes, and ciphertexts whose plaintext ends in no padding, a zero
// padding byte, a length past the block or the message, or the padding of
// another scheme (ANSI X.923, ISO 10126, ISO/IEC 7816-4, zeros, 0xff): all
// refused.
TEST_P(AESCBCPaddedTest, WycheproofVectors)
{
    const std::optional<test::TJson> json = test::LoadTestVectors("aes_cbc_pkcs5_test.json");
    if (!json) {
        GTEST_SKIP() << "aes_cbc_pkcs5_test.json not found in " << CORVANE_TEST_VECTOR_DIR;
    }
    int valid = 0, invalid = 0;
    for (const test::TJson& group : (*json)["testGroups"].Items()) {
        if (group["keySize"].Integer() != 256) {
            continue;
        }
        for (const test::TJson& t : group["tests"].Items()) {
            const TAESExpandedKey expandedKey = ExpandedKey(test::FromHex(t["key"].Text()));
            const TAESState iv = StateFromBytes(test::FromHex(t["iv"].Text()));
            const TBytes msg = test::FromHex(t["msg"].Text());
            const TBytes ct = test::FromHex(t["ct"].Text());
            const std::string where = "tcId " + t["tcId"].Text() + " (" + t["comment"].Text() + ")";
            const std::optional<TBytes> decrypted = Decrypted(TAESEngine::Portable, expandedKey, iv, ct);
            if (t["result"].Text() == "valid") {
                ++valid;
                EXPECT_EQ(test::ToHex(AESEncryptCBCPadded(Engine(), expandedKey, iv, msg)), t["ct"].Text()) << where;
                ASSERT_TRUE(decrypted.has_value()) << where << ": refused";
                EXPECT_EQ(test::ToHex(*decrypted), t["msg"].Text()) << where;
            } else {
                ++invalid;
                EXPECT_FALSE(decrypted.has_value()) << where << ": accepted as " << test::ToHex(*decrypted);
            }
        }
    }
    EXPECT_GT(valid, 0);
    EXPECT_GT(invalid, 0);
}

// Random messages of every length over three blocks against OpenSSL (CNG on
// Windows), and back.
TEST_P(AESCBCPaddedTest, MatchesTheReferenceAndDecryptsBack)
{
    std::mt19937 random(5652);
    const auto bytes = [&random](std::size_t count) {
        TBytes result(count);
        std::generate(result.begin(), result.end(), [&random] { return static_cast<std::uint8_t>(random()); });
        return result;
    };
    for (std::size_t length = 0; length <= 49; ++length) {
        const TBytes key = bytes(32);
        const TBytes iv = bytes(16);
        const TBytes message = bytes(length);
        const TAESExpandedKey expandedKey = ExpandedKey(key);
        const TBytes ciphertext = AESEncryptCBCPadded(Engine(), expandedKey, StateFromBytes(iv), message);
        EXPECT_EQ(test::ToHex(ciphertext), test::ToHex(test::ReferenceAES256CBCPadded(key, iv, message)))
            << length << " bytes";
        const std::optional<TBytes> decrypted =
            Decrypted(TAESEngine::Portable, expandedKey, StateFromBytes(iv), ciphertext);
        ASSERT_TRUE(decrypted.has_value()) << length << " bytes: own ciphertext refused";
        EXPECT_EQ(test::ToHex(*decrypted), test::ToHex(message)) << length << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AESCBCPaddedTest, testing::Values(TAESEngine::Portable, TAESEngine::AESNI),
                         [](const testing::TestParamInfo<TAESEngine>& row) { return EngineName(row.param); });

// Lengths that are not whole, non-zero numbers of blocks are refused before
// anything is decrypted.
TEST(AESDecryptCBCPaddedTest, RefusesPartialAndEmptyCiphertexts)
{
    const TAESExpandedKey expandedKey = ExpandedKey(TBytes(32, 0x01));
    for (const std::size_t length : {0, 1, 15, 17, 31, 33}) {
        EXPECT_FALSE(Decrypted(TAESEngine::Portable, expandedKey, TAESState{}, TBytes(length, 0x10)).has_value())
            << length << " bytes";
    }
}

// Every last byte value with a correct-looking run before it: 1..16 open,
// 0 and 17..255 are refused, and so is a run one byte short.
TEST(AESDecryptCBCPaddedTest, PaddingLengthsAtTheirEdges)
{
    const TAESExpandedKey expandedKey = ExpandedKey(TBytes(32, 0x02));
    for (unsigned n = 0; n < 256; ++n) {
        const auto value = static_cast<std::uint8_t>(n);
        // One plaintext block of n repeated, encrypted without padding of its own.
        TBytes block(16, value);
        TAESState chain{};
        AESEncryptCBC(TAESEngine::Portable, expandedKey, chain, block);
        const std::optional<TBytes> decrypted = Decrypted(TAESEngine::Portable, expandedKey, TAESState{}, block);
        EXPECT_EQ(decrypted.has_value(), n >= 1 && n <= 16) << "padding byte " << n;
        if (decrypted) {
            EXPECT_EQ(decrypted->size(), 16 - n) << "padding byte " << n;
        }
        if (n >= 2 && n <= 16) {
            TBytes shortRun(16, value);
            shortRun[16 - n] = static_cast<std::uint8_t>(value ^ 0x01);
            chain = TAESState{};
            AESEncryptCBC(TAESEngine::Portable, expandedKey, chain, shortRun);
            EXPECT_FALSE(Decrypted(TAESEngine::Portable, expandedKey, TAESState{}, shortRun).has_value())
                << "padding byte " << n << " with its first byte changed";
        }
    }
}

} // namespace
} // namespace corvane
