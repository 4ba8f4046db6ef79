// corvane-cli run as a build script would run it.
#include "EncryptCommand.h"
#include "ExecutablePath.h"
#include "TestCodePage.h"
#include "TestFiles.h"
#include "TestHex.h"
#include "TestProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvane::test::ReadFile;
using corvane::test::TRun;
using corvane::test::WriteFile;

// corvane-cli where the build puts it, seen from this test program.
std::string CliPath()
{
    return (fs::path(corvane::platform::ExecutablePath()).parent_path() / CORVANE_CLI_FROM_TESTS)
        .lexically_normal()
        .string();
}

class CliTest : public corvane::test::TScratchFolderTest {
protected:
    // Runs corvane-cli in the test folder with the given standard input (a
    // file, never a terminal) and CORVANE_KEY set only when key is given.
    // Its output comes back with LF line ends, checked to be CR LF on Windows.
    TRun Run(const std::vector<std::string>& arguments, const std::string& input = "",
             const std::optional<std::string>& key = std::nullopt)
    {
        TRun run = corvane::test::RunProgram(CliPath(), arguments, folder_, input, {{"CORVANE_KEY", key}});
        run.out = corvane::test::LinesWithLf(run.out);
        run.err = corvane::test::LinesWithLf(run.err);
        return run;
    }
};

// The two-block declaration of "Hello from Corvane, 20" under "secret",
// checked against openssl enc -aes-256-cbc -nopad.
const std::string HelloDeclaration =
    "T: array[0..1] of TAESState = (\n"
    "((170,204,118,127),(65,246,66,139),(15,55,72,251),(147,163,207,118)),\n"
    "((157,132,109,175),(138,74,207,244),(251,42,183,124),(148,182,10,192)));\n";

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
        {{"--declaration", "-m", "text", "-k", "blank.txt"}, std::nullopt,
         "corvane-cli: nothing to encrypt: the key is empty\n"},
    };
    for (const auto& c : cases) {
        const TRun run = Run(c.arguments, "", c.key);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CliTest, UsageErrorsExitTwoAndHelpExitsZero)
{
    const std::vector<std::vector<std::string>> misuses = {
        {},
        {"--declaration"},
        {"--declaration", "-m", "a", "-f", "b"},
        {"--declaration", "-f", "-", "-k", "-"},
        {"--declaration", "-m", "a", "--key", "k"},
        {"--declaration", "-m"},
        {"--declaration", "-m", "a", "-m", "b"},
        {"--declaration", "-o", "Demo", "-m", "a"},
        {"--declaration", "-t", "x.dat", "-m", "a"},
        {"--declaration", "--unit", "-m", "a"},
        {"--unit", "-m", "a"},
        {"-o", "Demo", "--unit", "-t", "x.dat", "-m", "a"},
        {"--declaration", "-m", "a"}, // no key: no -k, no CORVANE_KEY, no terminal
    };
    for (const auto& arguments : misuses) {
        const TRun run = Run(arguments);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(arguments);
        EXPECT_TRUE(run.err.starts_with("corvane-cli: ")) << run.err;
        EXPECT_NE(run.err.find("\nUsage: corvane-cli --declaration"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }

    const TRun help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: corvane-cli --declaration (-m TEXT | -f FILE) [-k FILE]\n"));
    EXPECT_EQ(help.err, "");

    const TRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "corvane-cli " CORVANE_VERSION "\n");
    EXPECT_EQ(version.err, "");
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
    EXPECT_EQ(shipped.err,
              "corvane-cli: Cannot create file \"sub.dir/Shipped.pas\". " + corvane::test::FolderNotFoundText() + ".\n");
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
    EXPECT_EQ(missing.err, "corvane-cli: Cannot open file \"absent.dat\". " + corvane::test::FileNotFoundText() + ".\n");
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
    const std::string message = "line\r\nwith\x1a" "Ctrl-Z\rand CR\xff";
    const std::optional<std::string> declaration = corvane::BuildCiphertextDeclaration(message, "k\x1ak");
    ASSERT_TRUE(declaration.has_value());
    std::string expected = *declaration + "\r";
    std::replace(expected.begin(), expected.end(), '\r', '\n');

    WriteFile(folder_ / "key.txt", "k\x1ak\r\n");
    const TRun run = Run({"--declaration", "-f", "-", "-k", "key.txt"}, message);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
}

// A name outside ASCII in the system's encoding. Under code page 932 (run by
// ctest under LANG=ja_JP.UTF-8) the second byte of 表 is 0x5C, a backslash,
// which must not split the name; other code pages get a Latin name.
class CodePageCliTest : public CliTest {};

TEST_F(CodePageCliTest, NonAsciiOutputName)
{
    corvane::test::ExpectTheCodePageThisRunAsksFor();
    const char* const candidates[] = {"\xE8\xA1\xA8", "\xC3\x91" "and\xC3\xBA"}; // 表, Ñandú (UTF-8)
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

} // namespace
