// SPDX-License-Identifier: MIT
// What corvane-cli makes of its inputs: the declaration from every key
// source and byte for byte as tests/golden holds it, the written source and its warnings, refused keys and inputs, a
// full disk, names in the system's code page, message files of every kind.
#include "TestCli.h"
#include "TestCodePage.h"
#include "TestGolden.h"
#include "TestHex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvane::test::CliPath;
using corvane::test::CliTest;
using corvane::test::GoldenFile;
using corvane::test::HelloDeclaration;
using corvane::test::ReadFile;
using corvane::test::TRun;
using corvane::test::WriteFile;

// Fails, saying where, unless output is the golden file's bytes.
void ExpectGolden(const std::string& output, const char* golden)
{
    const std::string difference = corvane::test::ByteDifference(output, GoldenFile(golden));
    EXPECT_TRUE(difference.empty()) << golden << ": " << difference;
}

TEST_F(CliTest, DeclarationFromEveryKeySource)
{
    WriteFile(folder_ / "msg.txt", "Hello from Corvane, 20\n");
    WriteFile(folder_ / "key.txt", "secret\n");

    const TRun runs[] = {
        Run({"--declaration", "-m", "Hello from Corvane, 20", "-k", "key.txt"}),
        Run({"--declaration", "-f", "msg.txt", "-k", "-"}, "secret\r\n"),
        Run({"--declaration", "-f", "-"}, "  Hello from Corvane, 20  ", "secret"),
        Run({"--declaration", "-f", "msg.txt", "-k", "key.txt"}, "", "ignored when -k is given"),
    };
    for (const TRun& run : runs) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, HelloDeclaration);
        EXPECT_EQ(run.err, "");
    }
}

// Blanks and control bytes around either text do not count; a block whose
// values all take three digits makes the longest line; more than ten blocks
// take a two-digit upper bound and the last one is zero-filled.
TEST_F(CliTest, DeclarationMatchesTheGoldenFiles)
{
    using namespace std::string_literals;
    struct {
        std::string message;
        std::string key;
        const char* golden;
    } const cases[] = {
        {" \t\0Hello from Corvane, 20\r\n"s, "\x01 secret \x20\n", "hello-from-corvane.decl"},
        {"Wide block #8774", "secret", "wide-block.decl"},
        // 163 letters: ten blocks and three bytes.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ"
         "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG",
         "k", "eleven-blocks.decl"},
    };
    for (const auto& c : cases) {
        WriteFile(folder_ / "msg.txt", c.message);
        WriteFile(folder_ / "key.txt", c.key);
        const TRun run = Run({"--declaration", "-f", "msg.txt", "-k", "key.txt"});
        EXPECT_EQ(run.status, 0) << c.golden << run.err;
        ExpectGolden(run.out, c.golden);
    }
}

TEST_F(CliTest, NothingToEncryptExitsOneWithTheReason)
{
    WriteFile(folder_ / "blank.txt", " \t\r\n");
    struct {
        std::vector<std::string> arguments;
        std::optional<std::string> key;
        std::string message;
    } const cases[] = {
        {{"--declaration", "-m", " "}, "secret", "corvane-cli: nothing to encrypt: the message is empty\n"},
        {{"--declaration", "-f", "blank.txt"}, "", "corvane-cli: nothing to encrypt: the message is empty\n"},
        {{"--declaration", "-m", "text"}, " \n", "corvane-cli: nothing to encrypt: the key is empty\n"},
        {{"--declaration", "-m", "text", "-k", "blank.txt"},
         std::nullopt,
         "corvane-cli: nothing to encrypt: the key is empty\n"},
    };
    for (const auto& c : cases) {
        const TRun run = Run(c.arguments, "", c.key);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
}

// The file is written as asked, exit 0, but what a Pascal compiler would
// refuse, or a message missing from the output, is said on standard error.
TEST_F(CliTest, WarnsOfOutputsThatWillNotCompile)
{
    const std::string named = "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\n";
    const std::string unit =
        "unit $NOMBREPROGRAMA$;\ninterface\ntype T$NOMBREPROGRAMA$ = record end;\n"
        "function Open: Byte;\nimplementation\nconst\n$MENSAJECIFRADO$\n"
        "function Open: Byte;\nbegin\n  Result := High(T);\nend;\nend.\n";
    struct {
        std::string templateText;
        std::string output;
        std::string written; // the file corvane-cli writes
        std::string warning; // after "corvane-cli: warning: "; empty for none
    } const cases[] = {
        {named, "Demo_2", "Demo_2.pas", ""},
        {named, "_x", "_x.pas", ""},
        {named, "my-tool.txt", "my-tool.pas",
         "the name \"my-tool\" is not a Pascal identifier, so my-tool.pas will not compile"},
        {named, "1st", "1st.pas", "the name \"1st\" is not a Pascal identifier, so 1st.pas will not compile"},
        {named, "my tool", "my tool.pas",
         "the name \"my tool\" is not a Pascal identifier, so my tool.pas will not compile"},
        {named, ".hidden", ".pas", "the name \"\" is not a Pascal identifier, so .pas will not compile"},
        {named, "begin", "begin.pas", "the name \"begin\" is a reserved word in Pascal, so begin.pas will not compile"},
        {named, "Unit.txt", "Unit.pas", "the name \"Unit\" is a reserved word in Pascal, so Unit.pas will not compile"},
        {named, "Self", "Self.pas", ""},
#ifndef _WIN32 // there the name goes through the code page: CodePage* tests
        {named, "caf\xC3\xA9", "caf\xC3\xA9.pas",
         "the name \"caf\xC3\xA9\" is not a Pascal identifier, so caf\xC3\xA9.pas will not compile"},
#endif
        // What the template itself names.
        {unit, "Byte", "Byte.pas",
         "the name \"Byte\" hides Byte, which the template takes from another unit, so Byte.pas will not compile"},
        {unit, "open", "open.pas",
         "the name \"open\" hides Open, which the unit declares, so a program that uses open.pas and calls it will "
         "not compile"},
        {unit, "ype", "ype.pas",
         "the name \"ype\" turns the template's T$NOMBREPROGRAMA$ into Type, a name already taken, so ype.pas will "
         "not compile"},
        {unit, "System", "System.pas",
         "the name \"System\" is that of a unit Free Pascal loads by itself, so System.pas will not compile"},
        {unit, "Demo", "Demo.pas", ""},
        // A template that does not use the name takes any.
        {"const $MENSAJECIFRADO$\n", "my-tool", "my-tool.pas", ""},
        {"program $NOMBREPROGRAMA$;\n", "Demo", "Demo.pas",
         "the template has no $MENSAJECIFRADO$, so the message is not in Demo.pas"},
        {"", "Demo", "Demo.pas", "the template is empty, so Demo.pas is empty"},
    };
    for (const auto& c : cases) {
        WriteFile(folder_ / "my.dat", c.templateText);
        const TRun run = Run({"-o", c.output, "-t", "my.dat", "-m", "a"}, "", "secret");
        EXPECT_EQ(run.status, 0) << c.output << run.err;
        EXPECT_EQ(run.err, c.warning.empty() ? "" : "corvane-cli: warning: " + c.warning + "\n") << c.output;
        EXPECT_TRUE(fs::exists(folder_ / c.written)) << c.written;
        fs::remove(folder_ / c.written);
    }
}

// No prompt and no program that reads a key line could ever be given such
// a key back, so the file would be one nobody can decrypt.
TEST_F(CliTest, KeyOfMoreThanOneLineIsRefused)
{
    WriteFile(folder_ / "my.dat", "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\n");
    WriteFile(folder_ / "two-lines.txt", "first line\nsecond line\n");
    struct {
        std::vector<std::string> arguments;
        std::string input;
        std::optional<std::string> key;
    } const cases[] = {
        {{"-o", "Demo", "-t", "my.dat", "-m", "Hello", "-k", "two-lines.txt"}, "", std::nullopt},
        {{"-o", "Demo", "-t", "my.dat", "-m", "Hello", "-k", "-"}, "first\r\nsecond\r\n", std::nullopt},
        {{"-o", "Demo", "-t", "my.dat", "-m", "Hello"}, "", "first line\nsecond line"},
        {{"-o", "Demo", "-t", "my.dat", "-m", "Hello"}, "", " \nfirst\rsecond\n"},
        {{"--declaration", "-m", "Hello"}, "", "first\n\nsecond"},
    };
    for (const auto& c : cases) {
        const TRun run = Run(c.arguments, c.input, c.key);
        EXPECT_EQ(run.status, 1) << testing::PrintToString(c.arguments);
        EXPECT_EQ(run.err, "corvane-cli: The key has more than one line; give it as a single line.\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"my.dat", "two-lines.txt"}));
    }
}

// A key file saved "with BOM" holds the key as typed: the mark is no part
// of it (UTF-16 files too, on Windows, converted to the ANSI code page).
TEST_F(CliTest, KeyFileWithByteOrderMarkGivesTheTypedKey)
{
    using namespace std::string_literals;
    const std::string withMarks[] = {
        "\xEF\xBB\xBFsecret\n",
#ifdef _WIN32
        "\xFF\xFEs\0e\0c\0r\0e\0t\0\r\0\n\0"s,
        "\xFE\xFF\0s\0e\0c\0r\0e\0t"s,
#endif
    };
    for (const std::string& content : withMarks) {
        WriteFile(folder_ / "key.txt", content);
        const TRun run = Run({"--declaration", "-m", "Hello from Corvane, 20", "-k", "key.txt"});
        EXPECT_EQ(run.status, 0) << run.err << corvane::test::ToHex(content);
        EXPECT_EQ(run.out, HelloDeclaration) << corvane::test::ToHex(content);
    }
#ifdef _WIN32
    // ł is in none of the code pages the tests run under.
    WriteFile(folder_ / "key.txt", "\xEF\xBB\xBFpa\xC5\x82");
    const TRun refused = Run({"--declaration", "-m", "Hello", "-k", "key.txt"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "corvane-cli: The key holds characters that code page " + std::to_string(::GetACP()) + " cannot hold.\n");
    EXPECT_EQ(refused.out, "");
#endif
}

TEST_F(CliTest, UnreadableInputNamesThePathAndReason)
{
    const TRun run = Run({"--declaration", "-f", "nowhere.txt"}, "", "secret");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "corvane-cli: Cannot open file \"nowhere.txt\". " + corvane::test::FileNotFoundText() + ".\n");
}

TEST_F(CliTest, WritesTheSourceFromTheTemplate)
{
    WriteFile(folder_ / "my.dat", "program $NOMBREPROGRAMA$;\nconst $MENSAJECIFRADO$\nend.\n");
    const TRun run = Run({"-o", "Demo.txt", "-t", "my.dat", "-m", "Hello from Corvane, 20"}, "", "secret");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(ReadFile(folder_ / "Demo.pas"),
              "program Demo;\r\nconst T: array[0..1] of TAESState = (\r\n"
              "((170,204,118,127),(65,246,66,139),(15,55,72,251),(147,163,207,118)),\r\n"
              "((157,132,109,175),(138,74,207,244),(251,42,183,124),(148,182,10,192)));\r\nend.\r\n");

    // Without -t the template beside corvane-cli is the one the window uses.
    const TRun shipped = Run({"-o", "sub.dir/Shipped", "-m", "x"}, "", "k");
    EXPECT_EQ(shipped.status, 1);
    EXPECT_EQ(shipped.err, "corvane-cli: Cannot create file \"sub.dir/Shipped.pas\". " +
                               corvane::test::FolderNotFoundText() + ".\n");
    const TRun defaults = Run({"-o", "Shipped", "-m", "x"}, "", "k");
    EXPECT_EQ(defaults.status, 0) << defaults.err;
    const std::string shippedSource = ReadFile(folder_ / "Shipped.pas");
    EXPECT_NE(shippedSource.find("program Shipped;\r\n"), std::string::npos);
    EXPECT_NE(shippedSource.find("T: array[0..0] of TAESState = (\r\n(("), std::string::npos);

    // --unit takes the unit template beside corvane-cli instead.
    const TRun unit = Run({"-o", "Secret", "--unit", "-m", "x"}, "", "k");
    EXPECT_EQ(unit.status, 0) << unit.err;
    const std::string unitSource = ReadFile(folder_ / "Secret.pas");
    EXPECT_NE(unitSource.find("\r\nunit Secret;\r\n"), std::string::npos);
    EXPECT_NE(unitSource.find("function DecryptMessage(const Key: AnsiString): AnsiString;\r\n"), std::string::npos);
    EXPECT_NE(unitSource.find("T: array[0..0] of TAESState = (\r\n(("), std::string::npos);
}

TEST_F(CliTest, MissingTemplatePrintsTheErrorBoxMessage)
{
    const TRun missing = Run({"-o", "Demo", "-t", "absent.dat", "-m", "x"}, "", "k");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "corvane-cli: Cannot open file \"absent.dat\". " + corvane::test::FileNotFoundText() + ".\n");
    EXPECT_FALSE(fs::exists(folder_ / "Demo.pas"));
}

TEST_F(CliTest, FullDiskKeepsTheOldOutput)
{
    const corvane::test::TFullDisk disk(folder_);
    if (!disk.Available()) {
        GTEST_SKIP() << disk.SkipReason();
    }
    WriteFile(folder_ / "big.dat", std::string(corvane::test::MoreThanAFullDiskTakes, 'x') + "\n$MENSAJECIFRADO$\n");
    WriteFile(disk.Folder() / "Demo.pas", "previous");
    TRun full;
    {
        [[maybe_unused]] const auto filled = disk.Fill();
        full = Run({"-o", (disk.Folder() / "Demo").string(), "-t", "big.dat", "-m", "x"}, "", "k");
    }

    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "corvane-cli: Stream write error.\n");
    EXPECT_EQ(ReadFile(disk.Folder() / "Demo.pas"), "previous");
    EXPECT_EQ(corvane::test::FolderEntries(disk.Folder()), std::vector<std::string>{"Demo.pas"});
}

// Standard input is read as bytes: a C runtime reading it as text would drop
// the CR and stop at 0x1A (Ctrl-Z), and encrypt another message.
TEST_F(CliTest, StandardInputPassesEveryByte)
{
    const std::string message =
        "line\r\nwith\x1a"
        "Ctrl-Z\rand CR\xff";
    WriteFile(folder_ / "key.txt", "k\x1ak\r\n");
    const TRun run = Run({"--declaration", "-f", "-", "-k", "key.txt"}, message);
    EXPECT_EQ(run.status, 0) << run.err;
    ExpectGolden(run.out, "standard-input-bytes.decl");
}

// A name outside ASCII in the system's encoding. Under code page 932 (run by
// ctest under LANG=ja_JP.UTF-8) the second byte of 表 is 0x5C, a backslash,
// which must not split the name; other code pages get a Latin name.
class CodePageCliTest : public CliTest {};

TEST_F(CodePageCliTest, NonAsciiOutputName)
{
    corvane::test::ExpectTheCodePageThisRunAsksFor();
    const char* const candidates[] = {"\xE8\xA1\xA8",
                                      "\xC3\x91"
                                      "and\xC3\xBA"}; // 表, Ñandú (UTF-8)
    std::optional<std::string> name;
    std::string utf8Name;
    for (const char* candidate : candidates) {
        if ((name = corvane::test::InSystemEncoding(candidate))) {
            utf8Name = candidate;
            break;
        }
    }
    if (!name) {
        GTEST_SKIP() << "the code page has neither name";
    }
#ifdef _WIN32
    const std::string separator = "\\";
#else
    const std::string separator = "/";
#endif
    fs::create_directory(folder_ / "j");
    WriteFile(folder_ / "my.dat", "program $NOMBREPROGRAMA$;\n");

    const TRun run = Run({"-o", "j" + separator + *name + ".txt", "-t", "my.dat", "-m", "x"}, "", "k");
    EXPECT_EQ(run.status, 0) << run.err;
    const fs::path output = folder_ / "j" / fs::path(std::u8string(utf8Name.begin(), utf8Name.end()) + u8".pas");
    EXPECT_EQ(ReadFile(output), "program " + *name + ";\r\n") << corvane::test::ToHex(*name);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "j"), fs::directory_iterator()), 1);
}

#ifndef _WIN32
// Message files that are not what stat says: /proc and /sys files, which
// report a size of 0 or a page, standard input as a file, and pipes.
TEST_F(CliTest, MessageFilesOfEveryKind)
{
    // "Linux\n", whatever the kernel.
    const TRun proc = Run({"--declaration", "-f", "/proc/sys/kernel/ostype"}, "", "secret");
    EXPECT_EQ(proc.status, 0) << proc.err;
    ExpectGolden(proc.out, "linux.decl");

    const std::string sys = "/sys/devices/system/cpu/online";
    if (fs::exists(sys)) {
        const TRun run = Run({"--declaration", "-f", sys}, "", "secret");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with("T: array[0..0] of TAESState = (\n")) << run.out;
    }

    const TRun stdinFile = Run({"--declaration", "-f", "/dev/stdin"}, "Hello from Corvane, 20\n", "secret");
    EXPECT_EQ(stdinFile.status, 0) << stdinFile.err;
    EXPECT_EQ(stdinFile.out, HelloDeclaration);

    // -f <(...) and -f /dev/stdin on a pipe, as a shell gives them.
    for (const std::string script : {"exec \"$0\" --declaration -f <(printf 'Hello from Corvane, 20')",
                                     "printf 'Hello from Corvane, 20' | \"$0\" --declaration -f /dev/stdin"}) {
        const TRun piped =
            corvane::test::RunProgram("/bin/bash", {"-c", script, CliPath()}, folder_, "", {{"CORVANE_KEY", "secret"}});
        EXPECT_EQ(piped.status, 0) << script << piped.err;
        EXPECT_EQ(piped.out, HelloDeclaration) << script;
    }
}
#endif

} // namespace
