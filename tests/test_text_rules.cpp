// SPDX-License-Identifier: MIT
#include "CorvaneError.h"
#include "TextRules.h"
#include "TestCodePage.h"
#include "TestHex.h"

#include <gtest/gtest.h>

#include <utility>

namespace corvane {
namespace {

using namespace std::string_literals;

struct TTextCase {
    const char* name;
    std::string input;
    std::string expected;
};

std::string RowName(const testing::TestParamInfo<TTextCase>& row)
{
    return row.param.name;
}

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
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        std::string actual;
        TStringSink sink(actual);
        TLineEndNormalizer normalizer(sink);
        normalizer.Put(std::string_view(input).substr(0, cut));
        normalizer.Put(std::string_view(input).substr(cut));
        normalizer.Finish();
        EXPECT_EQ(test::ToHex(actual), test::ToHex(GetParam().expected)) << "cut at " << cut;
    }
}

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
    const std::vector<std::string_view> pieces = SplitIgnoringCase(c.text, "$NOMBREPROGRAMA$");
    std::string replaced(pieces.front());
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        replaced += c.replacement;
        replaced += pieces[i];
    }
    EXPECT_EQ(replaced, c.expected);
}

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
    const test::TLocaleScope turkish({"tr_TR.UTF-8", "tr_TR.ISO-8859-9", "tr_TR", "Turkish_Turkey.1254", "tr-TR"});
    if (!turkish) {
        GTEST_SKIP() << "no Turkish locale installed (localedef -i tr_TR -f UTF-8 tr_TR.UTF-8)";
    }
    for (const char* pattern : {"$MENSAJECIFRADO$", "$mensajecifrado$"}) {
        EXPECT_EQ(SplitIgnoringCase("{$mensajecifrado$}{$MensajeCifrado$}{$MENSAJECIFRADO$}", pattern),
                  (std::vector<std::string_view>{"{", "}{", "}{", "}"}))
            << turkish.Name() << ", pattern " << pattern;
    }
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
    EXPECT_EQ(TrimControlBytes(" \t\0\x1f"
                               "a b\x7f\x80\xff"
                               "\r\n \x20"s),
              "a b\x7f\x80\xff");
    EXPECT_EQ(TrimControlBytes("\x01\x02"), "");
    EXPECT_EQ(TrimControlBytes(""), "");
}

TEST(ErrorBoxTextTest, AddsAFullStopAfterBytesAboveTheFullStop)
{
    EXPECT_EQ(ErrorBoxText("Stream write error"), "Stream write error.");
    EXPECT_EQ(ErrorBoxText("Done."), "Done.");
    EXPECT_EQ(ErrorBoxText("Really?"), "Really?.");
    EXPECT_EQ(ErrorBoxText("Careful!"), "Careful!");
    EXPECT_EQ(ErrorBoxText("code 7"), "code 7.");
    EXPECT_EQ(ErrorBoxText("(see above)"), "(see above)");
    EXPECT_EQ(ErrorBoxText("trailing "), "trailing ");
    EXPECT_EQ(ErrorBoxText(""), "");
    // At the edges: "-" lies just below ".", "/" just above, and bytes of
    // the upper half count as above.
    EXPECT_EQ(ErrorBoxText("a-"), "a-");
    EXPECT_EQ(ErrorBoxText("C:/"), "C:/.");
    EXPECT_EQ(ErrorBoxText("se\xF1or"), "se\xF1or.");
    EXPECT_EQ(ErrorBoxText("se\xF1"), "se\xF1.");
}

} // namespace
} // namespace corvane
