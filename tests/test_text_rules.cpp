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
    for (const std::string text : {"$MENSAJEC\xDD" "FRADO$", "$mensajec\xFD" "frado$", "$MENSAJEC\xC4\xB0" "FRADO$",
                                   "$mensajec\xC4\xB1" "frado$"}) {
        EXPECT_EQ(SplitIgnoringCase(text, "$MENSAJECIFRADO$"), std::vector<std::string_view>{text})
            << turkish.Name() << ": " << test::ToHex(text);
    }
}

// The path rules of both systems, tested on either: Linux's, Windows' under
// a single-byte code page (1252, 1254) and under code page 932, whose
// two-byte characters may end in 0x5C, the backslash.
enum TPathSystem : unsigned { Linux = 1, WindowsSingleByte = 2, Windows932 = 4, Windows = 6, Every = 7 };

bool IsCodePage932LeadByte(unsigned char byte) noexcept
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

TPathRules RulesOf(TPathSystem system)
{
    switch (system) {
    case Linux:
        return {"/", nullptr};
    case WindowsSingleByte:
        return {"\\:/", nullptr};
    default:
        return {"\\:/", IsCodePage932LeadByte};
    }
}

struct TPathCase {
    const char* name;
    unsigned systems; // where the row holds
    std::string chosen;
    std::string baseName;
    std::string output;
};

// 表 is 0x95 0x5C in code page 932.
const TPathCase PathCases[] = {
    {"extension", Every, "/home/ana/Demo.txt", "Demo", "/home/ana/Demo.pas"},
    {"no_extension", Every, "/home/ana/Demo", "Demo", "/home/ana/Demo.pas"},
    {"several_dots", Every, "/tmp/my.demo.v2.txt", "my.demo.v2", "/tmp/my.demo.v2.pas"},
    {"already_pas", Every, "/tmp/Demo.pas", "Demo", "/tmp/Demo.pas"},
    {"dot_in_folder_only", Every, "/tmp/v1.0/Demo", "Demo", "/tmp/v1.0/Demo.pas"},
    {"leading_dot_only", Every, "/tmp/.hidden", "", "/tmp/.pas"},
    {"bare_name", Every, "Demo.txt", "Demo", "Demo.pas"},
    {"utf8_name", Every, "/tmp/\xC3\x91" "and\xC3\xBA.txt", "\xC3\x91" "and\xC3\xBA", "/tmp/\xC3\x91" "and\xC3\xBA.pas"},
    {"colon_is_ordinary", Linux, "/tmp/a:b.txt", "a:b", "/tmp/a:b.pas"},
    {"backslash_is_ordinary", Linux, "/tmp/a\\b.c", "a\\b", "/tmp/a\\b.pas"},
    {"cp932_bytes_are_ordinary", Linux, "j/\x95\x5c.txt", "\x95\x5c", "j/\x95\x5c.pas"},
    {"colon_separates", Windows, "C:a:b.txt", "b", "C:a:b.pas"},
    {"backslash_separates", Windows, "C:\\v1.0\\a\\b.c", "b", "C:\\v1.0\\a\\b.pas"},
    {"drive_relative", Windows, "C:Demo.txt", "Demo", "C:Demo.pas"},
    {"slash_after_dotted_folder", Windows, "sub.dir/Name", "Name", "sub.dir/Name.pas"},
    {"mixed_separators", Windows, "C:\\work/sub.dir\\Name.txt", "Name", "C:\\work/sub.dir\\Name.pas"},
    {"cp932_trail_byte_is_no_separator", Windows932, "j\\\x95\x5c.txt", "\x95\x5c", "j\\\x95\x5c.pas"},
    {"cp932_folder_ending_in_0x5c", Windows932, "\x95\x5c\\x.v2", "x", "\x95\x5c\\x.pas"},
    // 0x81 0x81 is one character: the backslash after it separates, which
    // only a walk from the start of the path can tell.
    {"cp932_trail_byte_in_lead_byte_range", Windows932, "\x81\x81\\x.txt", "x", "\x81\x81\\x.pas"},
    {"single_byte_0x5c_separates", WindowsSingleByte, "j\\\x95\x5c.txt", "", "j\\\x95\\.pas"},
};

std::string PathCaseName(const testing::TestParamInfo<TPathCase>& row)
{
    return row.param.name;
}

void ExpectPathRow(const TPathCase& c, const TPathRules& rules, const char* system)
{
    EXPECT_EQ(test::ToHex(ChangeFileExt(ExtractFileName(c.chosen, rules), "", rules)), test::ToHex(c.baseName))
        << system << " base name of " << c.chosen;
    EXPECT_EQ(test::ToHex(ChangeFileExt(c.chosen, ".pas", rules)), test::ToHex(c.output))
        << system << " output path for " << c.chosen;
}

class PathRulesTest : public testing::TestWithParam<TPathCase> {};

TEST_P(PathRulesTest, BaseNameAndOutputPath)
{
    const TPathCase& c = GetParam();
    const std::pair<TPathSystem, const char*> systems[] = {
        {Linux, "Linux"}, {WindowsSingleByte, "Windows (single-byte)"}, {Windows932, "Windows (code page 932)"}};
    for (const auto& [system, label] : systems) {
        if ((c.systems & system) != 0) {
            ExpectPathRow(c, RulesOf(system), label);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, PathRulesTest, testing::ValuesIn(PathCases), PathCaseName);

// The rules a plain call uses are this system's: the rows of Linux, or on
// Windows, where paths are UTF-8 whatever the ANSI code page, those of the
// single-byte rules (run again by ctest under code pages 932 and 1254).
TEST(CodePagePathRulesTest, PlainCallsUseThisSystemsRules)
{
    test::ExpectTheCodePageThisRunAsksFor();
#ifdef _WIN32
    const TPathSystem system = WindowsSingleByte;
#else
    const TPathSystem system = Linux;
#endif
    for (const TPathCase& c : PathCases) {
        if ((c.systems & system) != 0) {
            EXPECT_EQ(test::ToHex(ChangeFileExt(ExtractFileName(c.chosen), "")), test::ToHex(c.baseName)) << c.name;
            EXPECT_EQ(test::ToHex(ChangeFileExt(c.chosen, ".pas")), test::ToHex(c.output)) << c.name;
        }
    }
}

TEST(PascalNameTest, IdentifiersReservedWordsAndTheRest)
{
    struct {
        std::string_view name;
        TPascalName kind;
    } const cases[] = {
        {"Demo", TPascalName::Identifier},          {"_", TPascalName::Identifier},
        {"a1_b2", TPascalName::Identifier},         {"Beginning", TPascalName::Identifier},
        {"\xE8\xA1\xA8", TPascalName::Identifier}, {"\x95\x5C", TPascalName::Identifier}, // one character
        {"", TPascalName::NotAnIdentifier},         {"1st", TPascalName::NotAnIdentifier},
        {"my-tool", TPascalName::NotAnIdentifier},  {"my tool", TPascalName::NotAnIdentifier},
        {"a.b", TPascalName::NotAnIdentifier},      {"1\xE8\xA1\xA8", TPascalName::NotAnIdentifier},
        {"begin", TPascalName::ReservedWord},       {"END", TPascalName::ReservedWord},
        {"Program", TPascalName::ReservedWord},     {"unit", TPascalName::ReservedWord},
        {"String", TPascalName::ReservedWord},      {"xor", TPascalName::ReservedWord},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(ClassifyPascalName(c.name)), static_cast<int>(c.kind)) << c.name;
    }
}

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
    // At the edges: "-" lies just below ".", "/" just above, and bytes of
    // the upper half count as above.
    EXPECT_EQ(ErrorBoxText("a-"), "a-");
    EXPECT_EQ(ErrorBoxText("C:/"), "C:/.");
    EXPECT_EQ(ErrorBoxText("se\xF1or"), "se\xF1or.");
    EXPECT_EQ(ErrorBoxText("se\xF1"), "se\xF1.");
}

} // namespace
} // namespace corvane
