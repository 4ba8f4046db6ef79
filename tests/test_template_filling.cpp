// SPDX-License-Identifier: MIT
// The output written in one pass: template filling and message files read
// where they lie, each against the plain whole-text way of doing the same.
// (The declaration written in pieces is checked against OpenSSL in
// test_encrypt_command.cpp.)
#include "CorvaneError.h"
#include "MessageFile.h"
#include "Template.h"
#include "TemplateNames.h"
#include "ReferenceFilling.h"
#include "TestFiles.h"
#include "TestHex.h"
#include "TextEncoding.h"
#include "TextRules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::string_literals;

// Runs the same input down two paths and compares the bytes. For templates, ExpectSameFilling sets
// StreamedFilling, which writes through a sink, against the reference filling, first on fixed
// tables and then on seeded random text. For message files, the fixture writes content to a
// scratch folder and compares what the reader returns with TrimControlBytes over the full content.
// The last test feeds a buffered sink uneven pieces and checks that their order survives. Each
// '\r' in this constant marks a line break still to be chosen.
const std::string Declaration = "T: array[0..1] of TAESState = (\r((1,2,3,4),(5,6,7,8)),\r((9,10,11,12)));";

std::string StreamedFilling(std::string_view templateText, std::string_view declaration, std::string_view name)
{
    std::string text;
    TStringSink sink(text);
    TTemplate(templateText)
        .WriteFilled(
            name,
            [&](TTextSink& out, std::string_view lineBreak) {
                // Built afresh on each call, because the break is the one WriteFilled passes in.
                // With "\n", the two '\r' of Declaration become two "\n" and the other characters
                // pass unchanged.
                std::string withBreaks;
                for (const char c : declaration) {
                    withBreaks += c == '\r' ? std::string(lineBreak) : std::string(1, c);
                }
                out.Append(withBreaks);
            },
            sink);
    return text;
}

void ExpectSameFilling(std::string_view templateText, std::string_view name)
{
    const std::string expected = test::ReferenceFilledTemplate(templateText, Declaration, name);
    const std::string actual = StreamedFilling(templateText, Declaration, name);
    // Compared as hex so that a failure shows NUL, CR and bytes above 0x7F, which would be lost or
    // garbled in printed text.
    EXPECT_EQ(test::ToHex(actual), test::ToHex(expected))
        << "template " << test::ToHex(templateText) << ", name " << test::ToHex(name);
}

// Entries with a NUL need the s suffix: as a plain literal "\0" would turn into an empty string
// and merely repeat the first entry.
const std::vector<std::string> TrickyTemplates = {
    "",
    "program $NOMBREPROGRAMA$;\nconst $MENSAJECIFRADO$\nend.\n",
    "$mensajecifrado$$NombrePrograma$$MENSAJECIFRADO$",
    "$MENSAJECIFRADO$NOMBREPROGRAMA$", // the two share a "$"
    "$NOMBREPROGRAMA$ENSAJECIFRADO$",
    "$NOMBRE$MENSAJECIFRADO$PROGRAMA$",
    "$NOMBREPROGRAMA$NOMBREPROGRAMA$",
    "a$MENSAJECIFRADO$\0$NOMBREPROGRAMA$"s,
    "$NOMBREPROGRAMA$\0after"s,
    "\0"s,
    "\xEF\xBB\xBF$NOMBREPROGRAMA$\r\n",
    "cr\r$MENSAJECIFRADO$\rlf\n$NOMBREPROGRAMA$\n\rlfcr",
    "\r\n\r\n$NOMBREPROGRAMA$",
    "$NOMBREPROGRAMA$\r",
    "\n$nombreprograma$\n",
    "$MENSAJECIFRADO",
};

// clang-format off
const std::vector<std::string> OddNames = {
    "Demo", "", "a\rb", "\n", "x\r", "\r\n", "\n\r", "$NOMBREPROGRAMA$", "$MENSAJECIFRADO$",
    "\xC3\x91" "and\xC3\xBA", "a\0b"s, "\r", "tab\there",
};
// clang-format on

TEST(TemplateFillingTest, StreamedEqualsWholeTextOnTrickyTemplatesAndNames)
{
    // Crosses 16 templates with 13 names, 208 fillings. Names that are themselves placeholders
    // would expose a filling that searches its own output again.
    for (const std::string& templateText : TrickyTemplates) {
        for (const std::string& name : OddNames) {
            ExpectSameFilling(templateText, name);
        }
    }
}

// Templates and names drawn from pieces that meet in every odd way.
TEST(TemplateFillingTest, StreamedEqualsWholeTextOnRandomTemplates)
{
    // The pieces without a leading "$" complete a placeholder only when a "$" comes before them,
    // and a "\r" followed by "\n" forms a pair across two pieces.
    const std::vector<std::string> pieces = {
        "$MENSAJECIFRADO$",
        "$mensajecifrado$",
        "$NOMBREPROGRAMA$",
        "$nombrePrograma$",
        "$",
        "MENSAJECIFRADO$",
        "NOMBREPROGRAMA$",
        "\r",
        "\n",
        "\r\n",
        "\0"s,
        "x",
        "ab",
        " ",
        "\xFF",
    };
    // The fixed seed repeats the same rounds on each run of a build, so a failure can be
    // reproduced.
    std::mt19937 random(20261215);
    const auto draw = [&](std::size_t maxPieces) {
        std::string text;
        // The remainder gives 0 to maxPieces pieces, so empty templates and empty names are drawn
        // too.
        for (std::size_t n = random() % (maxPieces + 1); n > 0; --n) {
            text += pieces[random() % pieces.size()];
        }
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        ExpectSameFilling(draw(12), draw(3));
        // EXPECT_EQ does not end the test, so without this return one fault could print thousands
        // of hex dumps.
        if (HasFailure()) {
            return;
        }
    }
}

class MessageFileTest : public test::TScratchFolderTest {
protected:
    std::string ReadThrough(const std::string& content)
    {
        const auto path = folder_ / "msg.txt";
        test::WriteFile(path, content);
        const std::unique_ptr<TMessageReader> message =
            OpenMessage(path.string(), UINT64_MAX, TCorvaneError("too large"));
        std::string bytes(static_cast<std::size_t>(message->Size()), '\0');
        // In two reads from either side of the middle, as the encryption
        // reads it in chunks.
        const std::size_t half = bytes.size() / 2;
        message->ReadAt(half, std::span(bytes.data() + half, bytes.size() - half));
        message->ReadAt(0, std::span(bytes.data(), half));
        return bytes;
    }
};

// Blank stretches longer than one read piece at both ends.
TEST_F(MessageFileTest, TrimmedBoundsFoundFromBothEnds)
{
    const std::string blanks(200 * 1024, ' ');
    const std::string cases[] = {
        blanks + "\t\r\n" + "inner \0 text\xFF"s + "\n" + blanks + "\x01",
        blanks + "x" + blanks,
        "x",
        std::string(70000, 'y') + blanks,
        blanks,
        "",
        "\0\0\0"s,
    };
    for (const std::string& content : cases) {
        EXPECT_EQ(ReadThrough(content), std::string(TrimControlBytes(content)))
            << "content of " << content.size() << " bytes";
    }
}

#ifdef __linux__
// Files whose size is not their content: /proc says 0, /sys a page. They
// are read to their end as they are.
TEST(SystemFileMessageTest, ReadToTheEndWhateverTheSizeSays)
{
    int checked = 0;
    for (const char* path : {"/proc/version", "/proc/self/cmdline", "/sys/kernel/mm/transparent_hugepage/enabled",
                             "/sys/devices/system/cpu/online"}) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            continue;
        }
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::unique_ptr<TMessageReader> message = OpenMessage(path, UINT64_MAX, TCorvaneError("too large"));
        std::string bytes(static_cast<std::size_t>(message->Size()), '\0');
        message->ReadAt(0, bytes);
        EXPECT_EQ(bytes, std::string(TrimControlBytes(content))) << path;
        ++checked;
    }
    EXPECT_GE(checked, 1);
}
#endif

// A sealed message's file, read where it lies: checked as UTF-8 in pieces
// of 64 KiB, a character cut by a piece's end or not, then without its
// byte-order mark and trimmed; bytes exactly. What a whole read gives.
TEST_F(MessageFileTest, SealedMessageFilesAreWhatTheirWholeBytesGive)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string before(65536 - 2, 'a'); // a character from 65534 to 65536
    const struct {
        const char* what;
        std::string content;
        TPayloadKind kind;
    } cases[] = {
        {"a character across the first piece's end", bom + " \n" + before.substr(5) + "\xE2\x82\xAC tail \t",
         TPayloadKind::Text},
        {"a cut character at that end", before + "\xE2\x82" + "x", TPayloadKind::Text},
        {"a cut character at the file's end", before + before + "\xF0\x9F\x98", TPayloadKind::Text},
        {"a bad byte past the first piece", before + before + "\xFF" + "ok", TPayloadKind::Text},
        {"a byte-order mark and blanks only", bom + "  \r\n", TPayloadKind::Text},
        {"bytes with a mark and blanks", bom + " \0\xFF\n"s, TPayloadKind::Binary},
    };
    for (const auto& c : cases) {
        const auto path = folder_ / "sealed.txt";
        test::WriteFile(path, c.content);
        const std::string expected = c.kind == TPayloadKind::Binary ? c.content
                                     : IsValidUtf8(c.content)
                                         ? std::string(TrimControlBytes(WithoutByteOrderMark(c.content)))
                                         : "not UTF-8";
        std::string got;
        try {
            const std::unique_ptr<TMessageReader> message = OpenUtf8MessageFile(
                path.string(), c.kind, UINT64_MAX, TCorvaneError("too large"), TCorvaneError("not UTF-8"));
            ASSERT_NE(message, nullptr) << c.what;
            got.resize(static_cast<std::size_t>(message->Size()));
            message->ReadAt(0, got);
        } catch (const TCorvaneError& error) {
            got = error.what();
        }
        EXPECT_TRUE(got == expected) << c.what << ": " << got.size() << " bytes, not " << expected.size();
    }
}

TEST_F(MessageFileTest, MissingFileNamesThePath)
{
    const std::string path = (folder_ / "absent.txt").string();
    try {
        OpenMessage(path, UINT64_MAX, TCorvaneError("too large"));
        FAIL() << "no failure";
    } catch (const TCorvaneError& error) {
        EXPECT_EQ(error.Failure().kind, TFailureKind::CannotOpen);
        EXPECT_EQ(error.Failure().file, path);
        EXPECT_EQ(error.Failure().reason, test::FileNotFoundText());
    }
}

TEST(BufferedSinkTest, PassesEveryPieceOnInOrder)
{
    std::string flushed;
    std::vector<std::size_t> flushSizes;
    TBufferedSink sink(
        [&](std::string_view bytes) {
            flushed += bytes;
            flushSizes.push_back(bytes.size());
        },
        4);
    // "defgh" is longer than the 4 given to the sink, "klmn" is exactly 4, and "" adds nothing.
    for (const std::string_view piece : {"ab", "c", "defgh", "", "ij", "klmn", "o"}) {
        sink.Append(piece);
    }
    // Must come before the comparison, or bytes still waiting in the sink could be missing from
    // flushed.
    sink.Flush();
    EXPECT_EQ(flushed, "abcdefghijklmno");
    // Where the pieces are split is left open, but the callback must not be handed an empty one,
    // whether for "" or at the final Flush.
    for (const std::size_t size : flushSizes) {
        EXPECT_GT(size, 0U);
    }
}

// The scan behind the unit name's warnings, on a small unit with what may
// mislead it: names in comments, strings, a Delphi-only branch, after a
// dot, as parameters and locals, a hex number, an asm body's registers,
// instructions and labels, and the record type built
// around the name. Which of these fpc refuses as the unit's name is what
// tests/fpc_unit_names.sh shows on the shipped templates.
TEST(TemplateNameClashTest, WhatTheUnitUsesDeclaresAndBuilds)
{
    const std::string text =
        "{ Byte, in a comment } {$IFDEF FPC}{$MODE DELPHI}{$ENDIF}\r\n"
        "unit $NOMBREPROGRAMA$;\r\n"
        "interface\r\n"
        "type\r\n"
        "  T$NOMBREPROGRAMA$ = record\r\n"
        "    Count: Integer;\r\n"
        "  end;\r\n"
        "function Open(const Key: AnsiString; out Value: T$NOMBREPROGRAMA$): Boolean;\r\n"
        "implementation\r\n"
        "{$IFNDEF FPC}uses SysUtils;{$ENDIF}\r\n"
        "type\r\n"
        "  TBlock = array[0..15] of Byte;\r\n"
        "const\r\n"
        "  Greeting = 'WriteLn';\r\n"
        "function Probe: LongWord;\r\n"
        "asm\r\n"
        "  mov eax, 1\r\n"
        "@@Done:\r\n"
        "  db $0F, $A2\r\n"
        "end;\r\n"
        "function Open(const Key: AnsiString; out Value: T$NOMBREPROGRAMA$): Boolean;\r\n"
        "var\r\n"
        "  Block: TBlock;\r\n"
        "begin\r\n"
        "  Value.Count := Length(Key) + Length(T); // Halt\r\n"
        "  Block[0] := $FF;\r\n"
        "  Result := Key <> '';\r\n"
        "end;\r\n"
        "end.\r\n";
    const std::string_view filled[] = {"T"};
    using K = TNameClashKind;
    const struct {
        std::string_view name;
        std::optional<K> kind;
        std::string_view identifier;
    } cases[] = {
        {"byte", K::UsedIdentifier, "Byte"},
        {"Integer", K::UsedIdentifier, "Integer"},
        {"LENGTH", K::UsedIdentifier, "Length"},
        {"Boolean", K::UsedIdentifier, "Boolean"},
        {"Open", K::InterfaceIdentifier, "Open"},
        {"Block", K::MadeIdentifier, "TBlock"},
        {"ype", K::MadeIdentifier, "Type"},
        {"System", K::CompilerUnit, "System"},
        {"ObjPas", K::CompilerUnit, "ObjPas"},
        {"Count", std::nullopt, ""},
        {"WriteLn", std::nullopt, ""},
        {"Halt", std::nullopt, ""},
        {"SysUtils", std::nullopt, ""},
        {"Key", std::nullopt, ""},
        {"Result", std::nullopt, ""},
        {"Greeting", std::nullopt, ""},
        {"TBlock", std::nullopt, ""},
        {"FF", std::nullopt, ""},
        {"T", std::nullopt, ""},
        {"Value", std::nullopt, ""},
        {"LongWord", K::UsedIdentifier, "LongWord"},
        {"eax", std::nullopt, ""},
        {"mov", std::nullopt, ""},
        {"Done", std::nullopt, ""},
        {"db", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const std::optional<TNameClash> clash = FindNameClash(text, c.name, filled);
        EXPECT_EQ(clash.has_value(), c.kind.has_value()) << c.name;
        if (clash && c.kind) {
            EXPECT_EQ(static_cast<int>(clash->kind), static_cast<int>(*c.kind)) << c.name;
            EXPECT_EQ(clash->identifier, c.identifier) << c.name;
        }
    }
    // Without its constants filled in, T is one the unit takes from elsewhere.
    EXPECT_TRUE(FindNameClash(text, "T", {}).has_value());
}

} // namespace
} // namespace corvane
