#include "CorvaneError.h"
#include "TextRules.h"
#include "TestHex.h"

#include <gtest/gtest.h>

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
    testing::Values(TTextCase{"empty", "", ""},
                    TTextCase{"no_final_line_end", "a", "a\r\n"},
                    TTextCase{"lf", "a\nb\n", "a\r\nb\r\n"},
                    TTextCase{"cr", "a\rb", "a\r\nb\r\n"},
                    TTextCase{"crlf_is_one_end", "a\r\nb\r\n", "a\r\nb\r\n"},
                    TTextCase{"lfcr_is_two_ends", "a\n\rb", "a\r\n\r\nb\r\n"},
                    TTextCase{"empty_lines_stay", "\n\na\n\n", "\r\n\r\na\r\n\r\n"},
                    TTextCase{"nul_ends_text", "ab\ncd\0ef\ngh"s, "ab\r\ncd\r\n"},
                    TTextCase{"nul_after_line_end", "ab\n\0cd"s, "ab\r\n"},
                    TTextCase{"leading_nul", "\0ab"s, ""},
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
        TReplaceCase{"none", "program Demo;", "X", "program Demo;"},
        TReplaceCase{"empty_text", "", "X", ""},
        TReplaceCase{"any_letter_case", "program $nombrePrograma$; {$NOMBREPROGRAMA$}", "Demo",
                     "program Demo; {Demo}"},
        TReplaceCase{"outside_keeps_case", "aBc$nombreprograma$dEf", "Xy", "aBcXydEf"},
        TReplaceCase{"replacement_not_searched_again", "[$NOMBREPROGRAMA$]", "$NOMBREPROGRAMA$",
                     "[$NOMBREPROGRAMA$]"},
        TReplaceCase{"matches_do_not_overlap", "$NOMBREPROGRAMA$NOMBREPROGRAMA$", "X", "XNOMBREPROGRAMA$"},
        TReplaceCase{"empty_replacement", "a$NOMBREPROGRAMA$b", "", "ab"},
        TReplaceCase{"non_ascii_untouched", "\xC3\xA9$Nombreprograma$\xC3\x89", "\xC3\xB1", "\xC3\xA9\xC3\xB1\xC3\x89"}),
    [](const testing::TestParamInfo<TReplaceCase>& row) { return row.param.name; });

struct TPathCase {
    const char* name;
    std::string chosen;
    std::string baseName;
    std::string output;
};

class PathRulesTest : public testing::TestWithParam<TPathCase> {};

TEST_P(PathRulesTest, BaseNameAndOutputPath)
{
    const TPathCase& c = GetParam();
    EXPECT_EQ(ChangeFileExt(ExtractFileName(c.chosen), ""), c.baseName);
    EXPECT_EQ(ChangeFileExt(c.chosen, ".pas"), c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PathRulesTest,
    testing::Values(TPathCase{"extension", "/home/ana/Demo.txt", "Demo", "/home/ana/Demo.pas"},
                    TPathCase{"no_extension", "/home/ana/Demo", "Demo", "/home/ana/Demo.pas"},
                    TPathCase{"several_dots", "/tmp/my.demo.v2.txt", "my.demo.v2", "/tmp/my.demo.v2.pas"},
                    TPathCase{"already_pas", "/tmp/Demo.pas", "Demo", "/tmp/Demo.pas"},
                    TPathCase{"dot_in_folder_only", "/tmp/v1.0/Demo", "Demo", "/tmp/v1.0/Demo.pas"},
                    TPathCase{"leading_dot_only", "/tmp/.hidden", "", "/tmp/.pas"},
                    TPathCase{"colon_is_ordinary", "/tmp/a:b.txt", "a:b", "/tmp/a:b.pas"},
                    TPathCase{"backslash_is_ordinary", "/tmp/a\\b.c", "a\\b", "/tmp/a\\b.pas"},
                    TPathCase{"bare_name", "Demo.txt", "Demo", "Demo.pas"},
                    TPathCase{"utf8_name", "/tmp/\xC3\x91" "and\xC3\xBA.txt", "\xC3\x91" "and\xC3\xBA",
                              "/tmp/\xC3\x91" "and\xC3\xBA.pas"}),
    [](const testing::TestParamInfo<TPathCase>& row) { return row.param.name; });

TEST(TrimControlBytesTest, DropsBytesUpTo0x20AtBothEndsOnly)
{
    EXPECT_EQ(TrimControlBytes(" \t\0\x1f" "a b\x7f\x80\xff" "\r\n \x20"s), "a b\x7f\x80\xff");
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
}

} // namespace
} // namespace corvane
