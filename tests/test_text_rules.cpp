// SPDX-License-Identifier: MIT
#include "CorvaneError.h"
#include "LineEnds.h"
#include "PascalNames.h"
#include "TestCodePage.h"
#include "TestHex.h"
#include "TextEncoding.h"
#include "TextRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace corvane {
namespace {

using namespace std::string_literals;

// Pins the text rules down to exact bytes through tables of input and expected output. The line
// end rows drive two tests, so the whole-text function and the streaming class must agree on each
// row, wherever the input is cut. The splitting rows are checked by joining the pieces again
// around a replacement, and a further test repeats the matching under a Turkish locale. Plain
// tests then cover Pascal names, trimming and the full stop added to error texts.
struct TTextCase {
    const char* name;
    std::string input;
    std::string expected;
};

// GoogleTest accepts only ASCII letters, digits and underscores in these names, and no duplicates
// within a suite, so a new row's name must keep to that.
std::string RowName(const testing::TestParamInfo<TTextCase>& row)
{
    return row.param.name;
}

// Adds nothing to its base; it ties the two TEST_P bodies below to one set of rows, and each body
// runs once per row.
class NormalizeLineEndsTest : public testing::TestWithParam<TTextCase> {};

TEST_P(NormalizeLineEndsTest, SplitsAndJoinsWithCrLf)
{
    const auto actual = NormalizeLineEnds(GetParam().input);
    EXPECT_EQ(test::ToHex(actual), test::ToHex(GetParam().expected)) << "text: " << actual;
}

// The same text handed to the streaming form cut at every place, so that a
// CR LF pair or a NUL may fall on either side of a cut.
TEST_P(NormalizeLineEndsTest, StreamingFormGivesTheSameCutAnywhere)
{
    const std::string& input = GetParam().input;
    // Both ends are included, so one Put also receives an empty view. "a\r\nb\r\n" has 6 bytes and
    // is cut in 7 ways; at cut 2 the CR ends the first part and the LF begins the second, yet only
    // one line end may come out.
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        std::string actual;
        TStringSink sink(actual);
        // A new normalizer for each cut, since what it remembers from one Put to the next must not
        // leak into another run.
        TLineEndNormalizer normalizer(sink);
        normalizer.Put(std::string_view(input).substr(0, cut));
        // If a NUL lay in the first part, this part must add nothing.
        normalizer.Put(std::string_view(input).substr(cut));
        // Only here is the end of the text known, so a last line left open can get its CR LF: "a"
        // becomes "a\r\n".
        normalizer.Finish();
        EXPECT_EQ(test::ToHex(actual), test::ToHex(GetParam().expected)) << "cut at " << cut;
    }
}

// An unfinished last line gains a line end, but empty text stays empty. A NUL ends the text, so
// "ab\n\0cd" stops after "ab\r\n" with no second end. In "a\n\rb" the LF closes "a" and the CR
// closes an empty line.
INSTANTIATE_TEST_SUITE_P(
    Rules, NormalizeLineEndsTest,
    testing::Values(TTextCase{"empty", "", ""}, TTextCase{"no_final_line_end", "a", "a\r\n"},
                    TTextCase{"lf", "a\nb\n", "a\r\nb\r\n"}, TTextCase{"cr", "a\rb", "a\r\nb\r\n"},
                    TTextCase{"crlf_is_one_end", "a\r\nb\r\n", "a\r\nb\r\n"},
                    TTextCase{"lfcr_is_two_ends", "a\n\rb", "a\r\n\r\nb\r\n"},
                    TTextCase{"empty_lines_stay", "\n\na\n\n", "\r\n\r\na\r\n\r\n"},
                    TTextCase{"nul_ends_text", "ab\ncd\0ef\ngh"s, "ab\r\ncd\r\n"},
                    TTextCase{"nul_after_line_end", "ab\n\0cd"s, "ab\r\n"}, TTextCase{"leading_nul", "\0ab"s, ""},
                    TTextCase{"byte_order_mark_passes", "\xEF\xBB\xBFunit x;", "\xEF\xBB\xBFunit x;\r\n"}),
    RowName);

struct TReplaceCase {
    const char* name;
    std::string text;
    std::string replacement;
    std::string expected;
};

class SplitIgnoringCaseTest : public testing::TestWithParam<TReplaceCase> {};

// The pieces joined again with the replacement between them.
TEST_P(SplitIgnoringCaseTest, CutsAtEveryMatch)
{
    const TReplaceCase& c = GetParam();
    // The pieces are views into c.text, which outlives them as part of the test parameter. One
    // match gives two pieces, and text without a match comes back as a single piece.
    const std::vector<std::string_view> pieces = SplitIgnoringCase(c.text, "$NOMBREPROGRAMA$");
    // Relies on there being at least one piece, even for empty text.
    std::string replaced(pieces.front());
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        replaced += c.replacement;
        replaced += pieces[i];
    }
    EXPECT_EQ(replaced, c.expected);
}

// In the overlap row the first match takes 16 characters, including the "$" that a second match
// would need, so "NOMBREPROGRAMA$" stays as plain text.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitIgnoringCaseTest,
    testing::Values(
        TReplaceCase{"none", "program Demo;", "X", "program Demo;"}, TReplaceCase{"empty_text", "", "X", ""},
        TReplaceCase{"any_letter_case", "program $nombrePrograma$; {$NOMBREPROGRAMA$}", "Demo", "program Demo; {Demo}"},
        TReplaceCase{"outside_keeps_case", "aBc$nombreprograma$dEf", "Xy", "aBcXydEf"},
        TReplaceCase{"replacement_not_searched_again", "[$NOMBREPROGRAMA$]", "$NOMBREPROGRAMA$", "[$NOMBREPROGRAMA$]"},
        TReplaceCase{"matches_do_not_overlap", "$NOMBREPROGRAMA$NOMBREPROGRAMA$", "X", "XNOMBREPROGRAMA$"},
        TReplaceCase{"empty_replacement", "a$NOMBREPROGRAMA$b", "", "ab"},
        TReplaceCase{"non_ascii_untouched", "\xC3\xA9$Nombreprograma$\xC3\x89", "\xC3\xB1",
                     "\xC3\xA9\xC3\xB1\xC3\x89"}),
    [](const testing::TestParamInfo<TReplaceCase>& row) { return row.param.name; });

// A Turkish locale upper-cases i to a dotted capital I (0xDD in code page
// 1254 and ISO 8859-9), so toupper() would miss lower-case placeholders;
// the dotted capital I and the dotless i are no ASCII letters at all.
TEST(CodePageCaseTest, TurkishLocaleLeavesPlaceholdersMatching)
{
    test::ExpectTheCodePageThisRunAsksFor();
    // Systems spell the name of this locale differently, hence the list; the test is skipped if
    // none can be set.
    const test::TLocaleScope turkish({"tr_TR.UTF-8", "tr_TR.ISO-8859-9", "tr_TR", "Turkish_Turkey.1254", "tr-TR"});
    if (!turkish) {
        GTEST_SKIP() << "no Turkish locale installed (localedef -i tr_TR -f UTF-8 tr_TR.UTF-8)";
    }
    // Both spellings are tried because letter case must be ignored in the pattern as well as in
    // the text.
    for (const char* pattern : {"$MENSAJECIFRADO$", "$mensajecifrado$"}) {
        EXPECT_EQ(SplitIgnoringCase("{$mensajecifrado$}{$MensajeCifrado$}{$MENSAJECIFRADO$}", pattern),
                  (std::vector<std::string_view>{"{", "}{", "}{", "}"}))
            << turkish.Name() << ", pattern " << pattern;
    }
    // The literals are broken after the escapes because F and f are hex digits: "\xDDF" would be
    // read as one escape. Each text has a non-ASCII i where the placeholder has a plain one, so it
    // must come back whole.
    for (const std::string text : {"$MENSAJEC\xDD"
                                   "FRADO$",
                                   "$mensajec\xFD"
                                   "frado$",
                                   "$MENSAJEC\xC4\xB0"
                                   "FRADO$",
                                   "$mensajec\xC4\xB1"
                                   "frado$"}) {
        EXPECT_EQ(SplitIgnoringCase(text, "$MENSAJECIFRADO$"), std::vector<std::string_view>{text})
            << turkish.Name() << ": " << test::ToHex(text);
    }
}

TEST(PascalNameTest, IdentifiersReservedWordsAndTheRest)
{
    struct {
        std::string_view name;
        TPascalName kind;
    } const cases[] = {
        {"Demo", TPascalName::Identifier},
        {"_", TPascalName::Identifier},
        {"a1_b2", TPascalName::Identifier},
        {"Beginning", TPascalName::Identifier},
        {"Self", TPascalName::Identifier},
        {"Absolute", TPascalName::Identifier},
        // Free Pascal takes no letter outside ASCII, in UTF-8 or a code page.
        {"caf\xC3\xA9", TPascalName::NotAnIdentifier},
        {"\xE8\xA1\xA8", TPascalName::NotAnIdentifier},
        {"\x95\x5C", TPascalName::NotAnIdentifier},
        {"a\xFF", TPascalName::NotAnIdentifier},
        {"", TPascalName::NotAnIdentifier},
        {"1st", TPascalName::NotAnIdentifier},
        {"my-tool", TPascalName::NotAnIdentifier},
        {"my tool", TPascalName::NotAnIdentifier},
        {"a.b", TPascalName::NotAnIdentifier},
        {"1\xE8\xA1\xA8", TPascalName::NotAnIdentifier},
        {"begin", TPascalName::ReservedWord},
        {"END", TPascalName::ReservedWord},
        {"Program", TPascalName::ReservedWord},
        {"unit", TPascalName::ReservedWord},
        {"String", TPascalName::ReservedWord},
        {"xor", TPascalName::ReservedWord},
        {"Otherwise", TPascalName::ReservedWord},
        {"bitpacked", TPascalName::ReservedWord}, // every mode but iso
        {"cppclass", TPascalName::ReservedWord},
        {"univ", TPascalName::ReservedWord}, // fpc, macpas
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(ClassifyPascalName(c.name)), static_cast<int>(c.kind)) << c.name;
    }
}

TEST(TrimControlBytesTest, DropsBytesUpTo0x20AtBothEndsOnly)
{
    // The s suffix keeps the text after the NUL, and the break after \x1f stops the "a" from
    // joining the escape. The blank inside stays, and 0xFF at the edge stays only if bytes are
    // compared as unsigned.
    EXPECT_EQ(TrimControlBytes(" \t\0\x1f"
                               "a b\x7f\x80\xff"
                               "\r\n \x20"s),
              "a b\x7f\x80\xff");
    EXPECT_EQ(TrimControlBytes("\x01\x02"), "");
    EXPECT_EQ(TrimControlBytes(""), "");
}

// RFC 3629, 4: the shortest form only, nothing in the surrogate range and
// nothing above U+10FFFF, at each edge of each range.
TEST(Utf8RuleTest, OnlyWellFormedSequencesPass)
{
    struct {
        std::string_view bytes;
        bool valid;
    } const cases[] = {
        {"", true},
        {"\x7F", true},
        {"\xC2\x80", true},                  // U+0080
        {"\xDF\xBF", true},                  // U+07FF
        {"\xE0\xA0\x80", true},              // U+0800
        {"\xED\x9F\xBF", true},              // U+D7FF
        {"\xEE\x80\x80", true},              // U+E000
        {"\xEF\xBF\xBF", true},              // U+FFFF
        {"\xF0\x90\x80\x80", true},          // U+10000
        {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF
        {"\xC0\x80", false},                 // U+0000, overlong
        {"\xC1\xBF", false},                 // U+007F, overlong
        {"\xE0\x9F\xBF", false},             // U+07FF, overlong
        {"\xF0\x8F\xBF\xBF", false},         // U+FFFF, overlong
        {"\xED\xA0\x80", false},             // U+D800
        {"\xED\xBF\xBF", false},             // U+DFFF
        {"\xED\xA0\xBD\xED\xB4\x91", false}, // U+1F511 as two encoded surrogates
        {"\xF4\x90\x80\x80", false},         // U+110000
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},          // a continuation byte alone
        {"\xE2\x82", false},      // cut short
        {"\xE2\x82\x41", false},  // a continuation byte missing
        {"a\xF0\x9F\x94", false}, // cut short at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << test::ToHex(c.bytes);
        // Inside a text as well as alone.
        EXPECT_EQ(IsValidUtf8("ab" + std::string(c.bytes) + "cd"), c.valid) << "ab " << test::ToHex(c.bytes) << " cd";
        // Checked in two pieces, the first cut back to its whole characters
        // (as a large file is checked), wherever the text is cut.
        const std::string text = "ab" + std::string(c.bytes) + "cd";
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            const std::size_t whole = WholeUtf8Characters(std::string_view(text).substr(0, cut));
            EXPECT_LE(whole, cut);
            EXPECT_GE(whole + 4, cut);
            EXPECT_EQ(IsValidUtf8(text.substr(0, whole)) && IsValidUtf8(text.substr(whole)), c.valid)
                << "ab " << test::ToHex(c.bytes) << " cd, cut at " << cut;
        }
    }
}

const TCorvaneError NotUtf16("not UTF-16");

// Each UTF-16 form against the code point's UTF-8 bytes from RFC 3629's
// table, a pair of surrogates included, in both byte orders.
TEST(ByteOrderMarkTextTest, Utf16IsDecodedToTheUtf8OfEachCharacter)
{
    struct {
        const char* name;
        std::string littleEndian; // after the mark; the big-endian form swaps each pair
        std::string utf8;
    } const cases[] = {
        {"ASCII and a line end", "k\0\r\0\n\0"s, "k\r\n"},
        {"U+07FF", "\xFF\x07"s, "\xDF\xBF"},
        {"U+0800", "\x00\x08"s, "\xE0\xA0\x80"},
        {"U+FFFF", "\xFF\xFF"s, "\xEF\xBF\xBF"},
        {"U+1F511", "\x3D\xD8\x11\xDD"s, "\xF0\x9F\x94\x91"},
        {"U+10FFFF", "\xFF\xDB\xFF\xDF"s, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        std::string bigEndian = c.littleEndian;
        for (std::size_t i = 0; i + 1 < bigEndian.size(); i += 2) {
            std::swap(bigEndian[i], bigEndian[i + 1]);
        }
        for (const auto& [form, bytes] :
             {std::pair{"LE", "\xFF\xFE" + c.littleEndian}, std::pair{"BE", "\xFE\xFF" + bigEndian}}) {
            const std::optional<platform::TSecretString> text = TextAfterByteOrderMark(bytes, NotUtf16);
            ASSERT_TRUE(text.has_value()) << c.name << " " << form;
            EXPECT_EQ(test::ToHex(*text), test::ToHex(c.utf8)) << c.name << " " << form;
        }
    }
    EXPECT_EQ(TextAfterByteOrderMark("\xEF\xBB\xBF\xC3\xA9", NotUtf16).value(), "\xC3\xA9");
    EXPECT_FALSE(TextAfterByteOrderMark("\xC3\xA9", NotUtf16).has_value());
    EXPECT_FALSE(TextAfterByteOrderMark("", NotUtf16).has_value());
}

TEST(ByteOrderMarkTextTest, HalfACharacterOrALoneSurrogateIsNoUtf16Text)
{
    for (const std::string& bytes : {"\xFF\xFE\x41"s, "\xFF\xFE\x00\xDC"s, "\xFE\xFF\xDF\xFF"s, "\xFF\xFE\x3D\xD8"s,
                                     "\xFF\xFE\x3D\xD8\x41\x00"s, "\xFE\xFF\xD8\x3D\xD8\x3D\xDD\x11"s}) {
        try {
            static_cast<void>(TextAfterByteOrderMark(bytes, NotUtf16));
            ADD_FAILURE() << "taken: " << test::ToHex(bytes);
        } catch (const TCorvaneError& error) {
            EXPECT_STREQ(error.what(), "not UTF-16") << test::ToHex(bytes);
        }
    }
}

TEST(ErrorBoxTextTest, AddsAFullStopAfterBytesAboveTheFullStop)
{
    // Only the last byte decides: a stop is added when it is above 0x2E. "?" is 0x3F and gets one,
    // while "!" is 0x21 and ")" is 0x29, so they do not.
    EXPECT_EQ(ErrorBoxText("Stream write error"), "Stream write error.");
    EXPECT_EQ(ErrorBoxText("Done."), "Done.");
    EXPECT_EQ(ErrorBoxText("Really?"), "Really?.");
    EXPECT_EQ(ErrorBoxText("Careful!"), "Careful!");
    EXPECT_EQ(ErrorBoxText("code 7"), "code 7.");
    EXPECT_EQ(ErrorBoxText("(see above)"), "(see above)");
    EXPECT_EQ(ErrorBoxText("trailing "), "trailing ");
    // There is no last byte to look at, and no stop is added.
    EXPECT_EQ(ErrorBoxText(""), "");
    // At the edges: "-" lies just below ".", "/" just above, and bytes of
    // the upper half count as above.
    EXPECT_EQ(ErrorBoxText("a-"), "a-");
    EXPECT_EQ(ErrorBoxText("C:/"), "C:/.");
    EXPECT_EQ(ErrorBoxText("se\xF1or"), "se\xF1or.");
    // As a signed char 0xF1 is -15, which would fall below the full stop and leave the text
    // without one.
    EXPECT_EQ(ErrorBoxText("se\xF1"), "se\xF1.");
}

} // namespace
} // namespace corvane
