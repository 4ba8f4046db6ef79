// SPDX-License-Identifier: MIT
#include "ClassicFormat.h"
#include "ReferenceDeclaration.h"
#include "TestEngines.h"
#include "TestHex.h"
#include "TextRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

using namespace std::string_literals;

// The declaration of a message as a front end has it encrypted: held
// without its blanks and control bytes, under the key trimmed the same way;
// its lines separated by bare CR, so that a stray LF would show.
std::optional<std::string> ClassicDeclaration(std::string message, std::string_view key)
{
    THeldMessage held{platform::TSecretString(message)};
    key = TrimControlBytes(key);
    if (held.Size() == 0 || key.empty()) {
        return std::nullopt;
    }
    std::string text;
    TStringSink sink(text);
    BuildCiphertextDeclaration(held, key, "\r", sink, test::FastestEngines());
    return text;
}

TEST(ClassicDeclarationTest, TwoBlockDeclarationByteForByte)
{
    // Ciphertext checked against: openssl enc -aes-256-cbc -nopad
    //   -K $(printf secret | sha256sum) -iv 0 on the zero-filled message.
    const std::string expected =
        "T: array[0..1] of TAESState = (\r"
        "((170,204,118,127),(65,246,66,139),(15,55,72,251),(147,163,207,118)),\r"
        "((157,132,109,175),(138,74,207,244),(251,42,183,124),(148,182,10,192)));";
    EXPECT_EQ(ClassicDeclaration("Hello from Corvane, 20", "secret"), expected);
    // Blanks and control bytes around either text do not count.
    EXPECT_EQ(ClassicDeclaration(" \t\0Hello from Corvane, 20\r\n"s, "\x01 secret \x20\n"), expected);
}

// A block whose sixteen bytes all take three digits gives the longest line
// the layout has. Found once among the messages "Wide block #0000" to
// "Wide block #9999" under the key "secret" (with a zero initial vector
// the first CBC block is the ECB block):
//   for i in $(seq -w 0 9999); do printf 'Wide block #%s' $i; done |
//     openssl enc -aes-256-ecb -nopad -K $(printf secret | sha256sum | cut -c1-64) | od -An -tu1 -v -w16
// and checked with openssl enc -aes-256-cbc -nopad -K ... -iv 0 on
// "Wide block #8774" alone.
TEST(ClassicDeclarationTest, BlockOfThreeDigitBytesFillsTheLongestLine)
{
    const std::string line = "((139,247,130,106),(219,217,175,202),(205,250,240,247),(255,209,132,230))";
    ASSERT_EQ(line.size() + 2, 75U); // with the "," and CR that follow a line
    const std::string expected = "T: array[0..0] of TAESState = (\r" + line + ");";
    const auto actual = ClassicDeclaration("Wide block #8774", "secret");
    ASSERT_TRUE(actual.has_value());
    EXPECT_EQ(*actual, expected) << "expected " << test::ToHex(expected) << "\n  actual " << test::ToHex(*actual);
}

struct TCrossCheckCase {
    const char* name;
    std::string message;
    std::string key;
};

std::string Repeated(std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += static_cast<char>('A' + i % 26);
    }
    return text;
}

class CrossCheckTest : public testing::TestWithParam<TCrossCheckCase> {};

TEST_P(CrossCheckTest, MatchesOpenSslAes256Cbc)
{
    const TCrossCheckCase& c = GetParam();
    const auto actual = ClassicDeclaration(c.message, c.key);
    ASSERT_TRUE(actual.has_value());
    const std::string expected = test::ReferenceDeclaration(c.message, c.key, "\r");
    EXPECT_EQ(*actual, expected) << "expected " << test::ToHex(expected) << "\n  actual " << test::ToHex(*actual);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, CrossCheckTest,
    testing::Values(TCrossCheckCase{"len1", "x", "k"}, TCrossCheckCase{"len15", Repeated(15), "key"},
                    TCrossCheckCase{"len16_one_block", Repeated(16), "key"},
                    TCrossCheckCase{"len17", Repeated(17), "key"}, TCrossCheckCase{"len31", Repeated(31), "key"},
                    TCrossCheckCase{"len32", Repeated(32), "key"}, TCrossCheckCase{"len33", Repeated(33), "key"},
                    TCrossCheckCase{"len1000", Repeated(1000), "a longer pass phrase with spaces"},
                    TCrossCheckCase{"high_bytes",
                                    "Gr\xC3\xBC\xC3\x9F"
                                    "e \xE2\x82\xAC \x80\xFF\xFE",
                                    "cl\xC3\xA1ve \xFF"},
                    TCrossCheckCase{"blanks_around", "\t\r\n  inner  spaces  \x1f\x20\0"s, " \x7f key\x7f "},
                    TCrossCheckCase{"inner_nul", "before\0after"s, "k\0ey"s},
                    TCrossCheckCase{"long_key", "short", Repeated(300)},
                    TCrossCheckCase{"key_on_padding_boundaries", Repeated(64), Repeated(55) + Repeated(64)},
                    // The longest line first, followed by a line break.
                    TCrossCheckCase{"three_digit_block_then_more", "Wide block #8774 and more", "secret"}),
    [](const testing::TestParamInfo<TCrossCheckCase>& row) { return row.param.name; });

// The message is encrypted in chunks of 64 KiB; the CBC chain must run on
// across them, and the declaration goes out as it is made, a piece at least
// per chunk. Sizes around every boundary up to the third, both engines, the
// line breaks of every system in turn.
class ChunkedEncryptionTest : public testing::TestWithParam<TAESEngine> {};

TEST_P(ChunkedEncryptionTest, MatchesOpenSslAcrossChunkBoundaries)
{
    const TAESEngine engine = GetParam();
    if (!AESEngineSupported(engine)) {
        GTEST_SKIP() << "this processor has no AES instructions";
    }
    constexpr std::size_t Chunk = 65536;
    const std::string lineBreaks[] = {"\r", "\n", "\r\n"};
    std::vector<std::size_t> sizes = {1};
    for (std::size_t k = 1; k <= 3; ++k) {
        for (const int delta : {-17, -16, -1, 0, 1, 15, 16, 17}) {
            sizes.push_back(k * Chunk + static_cast<std::size_t>(delta));
        }
    }
    struct TCountingSink final : TTextSink {
        std::string text;
        std::size_t appends = 0;
        void Append(std::string_view bytes) override
        {
            text += bytes;
            ++appends;
        }
    };
    {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::string& lineBreak = lineBreaks[i % std::size(lineBreaks)];
            const std::string message = Repeated(sizes[i]);
            TCountingSink sink;
            TMemoryMessage reader(message);
            BuildCiphertextDeclaration(reader, "key", lineBreak, sink, {engine, TSHA256Engine::Portable});
            std::string expected;
            for (const char c : test::ReferenceDeclaration(message, "key", "\r")) {
                expected += c == '\r' ? lineBreak : std::string(1, c);
            }
            const std::string& actual = sink.text;
            const std::string where = std::to_string(message.size()) + " bytes, engine " +
                                      std::to_string(static_cast<int>(engine)) + ", line break " +
                                      test::ToHex(lineBreak);
            ASSERT_EQ(actual.size(), expected.size()) << where;
            EXPECT_TRUE(actual == expected)
                << where << ": first difference at byte "
                << std::mismatch(actual.begin(), actual.end(), expected.begin()).first - actual.begin();
            EXPECT_GE(sink.appends, 1 + message.size() / Chunk) << where << ": not written as it was made";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ChunkedEncryptionTest, testing::Values(TAESEngine::Portable, TAESEngine::AESNI),
                         [](const testing::TestParamInfo<TAESEngine>& row) {
                             return row.param == TAESEngine::AESNI ? "AESNI" : "Portable";
                         });

TEST(ClassicDeclarationTest, LayoutHoldsForManyBlocks)
{
    const auto text = ClassicDeclaration(Repeated(16 * 10 + 3), "k");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(std::count(text->begin(), text->end(), '\r'), 11);
    EXPECT_EQ(text->find('\n'), std::string::npos);
    EXPECT_EQ(std::count(text->begin(), text->end(), ' '), 5);
    EXPECT_TRUE(text->starts_with("T: array[0..10] of TAESState = (\r(("));
    EXPECT_TRUE(text->ends_with(")));"));
}

} // namespace
} // namespace corvane
