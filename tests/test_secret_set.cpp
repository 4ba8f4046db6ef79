// SPDX-License-Identifier: MIT
// The list a set of named secrets seals, and the set sealed whole, held to
// the worked example of docs/sealed-format.md (computed by the independent
// reference, tests/sealed_reference.py); and lists a reader must refuse.
#include "SecretSet.h"
#include "SetFormat.h"
#include "SourceGenerator.h"
#include "TestEngines.h"
#include "TestHex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// The sv suffix matters: the second value begins with a NUL byte, and the literal read as a plain
// C string would end there and lose all four bytes.
const std::vector<TNamedSecret> ExampleSecrets = {
    {"DatabasePassword", TPayloadKind::Text, "s3cret pw"},
    {"ClientCert", TPayloadKind::Binary, platform::TSecretString("\x00\x01\xfe\xff"sv)},
};
// Count 0002, then for each secret a name length of one byte, the name, a kind letter, a value
// length of four bytes big-endian and the value. The first has 10 (16 letters), 54 ('T') and
// 00000009; the second 0a, 42 ('B') and 00000004. That makes 53 bytes, and the tests below cut at
// offsets counted from this layout.
const std::string ExampleList =
    "000210446174616261736550617373776f726454000000097333637265742070770a436c69656e74"
    "4365727442000000040001feff";

// A list decoded as it is decrypted: in pieces of a few bytes.
std::optional<std::vector<TNamedSecret>> DecodedInPieces(std::string_view list, std::size_t piece)
{
    // The decoder is told the whole size before the first byte. An empty list skips the loop and
    // goes straight to Finish; piece must not be 0, or the loop would never advance.
    TSecretListDecoder decoder(list.size());
    for (std::size_t at = 0; at < list.size(); at += piece) {
        // substr shortens the last piece to what is left: 53 bytes in pieces of 16 give 16, 16, 16
        // and 5.
        decoder.Feed(list.substr(at, piece));
    }
    return decoder.Finish();
}

TEST(SecretListTest, TheWorkedExampleByteForByteAndBack)
{
    const platform::TSecretString list = EncodeSecretList(ExampleSecrets);
    EXPECT_EQ(test::ToHex(list), ExampleList);
    const std::optional<std::vector<TNamedSecret>> decoded = DecodeSecretList(list);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->size(), 2U);
    EXPECT_EQ((*decoded)[1].name, "ClientCert");
    EXPECT_EQ(test::ToHex((*decoded)[1].value), "0001feff");
    EXPECT_EQ((*decoded)[0].kind, TPayloadKind::Text);
    // Pieces of 1 split every name, length and longer value, so the decoder has to carry a
    // half-read field from one Feed to the next.
    for (const std::size_t piece : {1, 2, 3, 5, 16}) {
        const std::optional<std::vector<TNamedSecret>> inPieces = DecodedInPieces(list, piece);
        ASSERT_TRUE(inPieces.has_value()) << "pieces of " << piece;
        ASSERT_EQ(inPieces->size(), 2U);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ((*inPieces)[i].name, (*decoded)[i].name) << "pieces of " << piece;
            EXPECT_EQ((*inPieces)[i].kind, (*decoded)[i].kind) << "pieces of " << piece;
            EXPECT_EQ(test::ToHex((*inPieces)[i].value), test::ToHex((*decoded)[i].value)) << "pieces of " << piece;
        }
    }
}

// The example sealed through the generator, with the example's salt and IV:
// the header and tag the reference computed.
// A writer that streams reads the list where the secrets lie, in pieces
// that start and end anywhere: inside a head, a value or across both.
TEST(SecretListTest, ReadInPiecesFromAnyOffsetGivesTheListsBytes)
{
    TSecretListReader reader(ExampleSecrets);
    const std::vector<std::uint8_t> bytes = test::FromHex(ExampleList);
    const std::string whole(bytes.begin(), bytes.end());
    ASSERT_EQ(reader.Size(), whole.size());
    // Each of the 1431 ranges is read through the same reader, and each new offset starts behind
    // where the last read ended, so ReadAt must not depend on reads that only move forward.
    for (std::size_t offset = 0; offset < whole.size(); ++offset) {
        for (std::size_t size = 1; offset + size <= whole.size(); ++size) {
            // The filler '?' (3f) occurs nowhere in the list, so a byte that ReadAt leaves
            // unwritten shows up as a difference.
            std::string piece(size, '?');
            reader.ReadAt(offset, piece);
            ASSERT_EQ(test::ToHex(piece), test::ToHex(whole.substr(offset, size))) << "offset " << offset;
        }
    }
}

TEST(SecretListTest, TheWorkedExampleSealsToItsHeaderAndTag)
{
    std::string text;
    TStringSink sink(text);
    TGenerationRequest request;
    request.key = [] { return TUserText::Typed("correct horse battery staple"); };
    request.output = TDeclarationOutput{&sink, "\r\n"};
    auto options = std::make_shared<TSetOptions>();
    // 1000 is 000003e8 in the header expected below.
    options->iterations = 1000;
    request.format = &SetFormat();
    request.options = options;
    request.payload = std::vector<TSecretRequest>{
        {"DatabasePassword", TPayloadKind::Text, TUserText::Typed("s3cret pw")},
        {"ClientCert", TPayloadKind::Binary, TUserText::Typed(platform::TSecretString("\x00\x01\xfe\xff"sv))}};
    // Salt and IV are drawn in one call of 32 bytes, the salt first: its 16 bytes end the expected
    // header. Two separate draws would fail the size check.
    request.randomBytes = [](std::span<std::uint8_t> out) {
        const std::vector<std::uint8_t> saltAndIV =
            test::FromHex("8e1f5c2a9b7d04e6f3a1c8d2b5e70f493c9a6e1d7f2b8a05c4e9d1f6a2b7083e");
        ASSERT_EQ(out.size(), saltAndIV.size());
        std::copy(saltAndIV.begin(), saltAndIV.end(), out.begin());
    };
    ASSERT_EQ(GenerateSource(request, test::FastestEngines()).status, TGenerationStatus::Written);
    // Reads a Pascal byte array back out of the generated source as hex. A constant that is not
    // found gives an empty string, which then fails the comparison.
    const auto constant = [&](const std::string& name) {
        std::smatch match;
        const std::regex pattern(name + R"(: array\[0\.\.\d+\] of Byte = \(([0-9,]+)\);)");
        std::string bytes;
        if (std::regex_search(text, match, pattern)) {
            // The added comma ends the last number like the others: "67,86," gives 43 and 56.
            const std::string numbers = match[1].str() + ",";
            for (std::size_t at = 0, comma; (comma = numbers.find(',', at)) != std::string::npos; at = comma + 1) {
                bytes += static_cast<char>(std::stoi(numbers.substr(at, comma - at)));
            }
        }
        return test::ToHex(bytes);
    };
    // The kind byte after "CVS1" is 53, 'S', which marks a whole set; inside the list that letter
    // is refused, as the next test shows.
    EXPECT_EQ(constant("SealHeader"), "4356533153000003e88e1f5c2a9b7d04e6f3a1c8d2b5e70f49") << text;
    EXPECT_EQ(constant("SealTag"), "de0d5565af6f4ce97c1611037bb4de6b1e5043d6cc5df32bd509c3c2b2eebd71") << text;
}

// What no writer of the format gives: refused whole, never half read.
TEST(SecretListTest, ListsAReaderMustRefuse)
{
    const std::vector<std::uint8_t> bytes = test::FromHex(ExampleList);
    const std::string good(bytes.begin(), bytes.end());
    // Offsets into good: the first kind is at 19, the second value's length at 45 to 48, so a
    // length of 5 there asks for one byte more than remain. Literals are split where a letter or
    // digit would otherwise be read as part of the hex escape before it. In the last row the
    // second secret is named "A" and has kind 'B'.
    const struct {
        const char* name;
        std::string list;
    } rows[] = {
        {"empty", ""},
        {"no secret", "\x00\x00"s},
        {"1001 secrets said", "\x03\xe9"s + good.substr(2)},
        {"count one short", "\x00\x01"s + good.substr(2)},
        {"count one over", "\x00\x03"s + good.substr(2)},
        {"cut in the last value", good.substr(0, good.size() - 1)},
        {"a byte after the last", good + "\x00"s},
        {"a value length past the end", good.substr(0, 45) + "\x00\x00\x00\x05"s + good.substr(49)},
        {"kind S inside", good.substr(0, 19) + "S" + good.substr(20)},
        {"name of length 0", "\x00\x01\x00T\x00\x00\x00\x00"s},
        {"name that is no identifier",
         "\x00\x01\x03"
         "1ab"
         "T\x00\x00\x00\x00"s},
        {"reserved word",
         "\x00\x01\x05"
         "begin"
         "T\x00\x00\x00\x00"s},
        {"a text that is no UTF-8, after one that is",
         "\x00\x02\x01"
         "aT\x00\x00\x00\x01"
         "x\x01"
         "bT\x00\x00\x00\x02\xc3\x28"s},
        {"one name twice, letter case aside",
         "\x00\x02\x01"
         "aT\x00\x00\x00\x00\x01"
         "AB\x00\x00\x00\x00"s},
    };
    for (const auto& row : rows) {
        EXPECT_FALSE(DecodeSecretList(row.list).has_value()) << row.name << ": " << test::ToHex(row.list);
        // Fed singly, the bytes before a mistake are already decoded when it appears; the result
        // must still be nothing at all.
        EXPECT_FALSE(DecodedInPieces(row.list, 1).has_value()) << row.name << ", byte by byte";
    }
}

TEST(SecretListTest, NamesThatCannotStandInPascal)
{
    // "Begin" shows that reserved words are matched without regard to letter case, and 64 letters
    // are one more than the longest name allowed.
    for (const std::string& name :
         std::vector<std::string>{"", "1abc", "a-b", "Begin", "string", "Ñame", std::string(64, 'a')}) {
        EXPECT_TRUE(SecretNameProblem(name).has_value()) << name;
    }
    // The accepted side of the same limits: 63 letters, a lone underscore, and "Strings", which
    // merely starts with a reserved word.
    for (const std::string& name :
         std::vector<std::string>{"_", "a1", "DatabasePassword", std::string(63, 'a'), "Strings"}) {
        EXPECT_FALSE(SecretNameProblem(name).has_value()) << name;
    }
}

} // namespace
} // namespace corvane
