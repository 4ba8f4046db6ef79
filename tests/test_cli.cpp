// SPDX-License-Identifier: MIT
// corvane-cli run as a build script would run it.
#include "EncryptCommand.h"
#include "ExecutablePath.h"
#include "TestCodePage.h"
#include "TestFiles.h"
#include "TestHex.h"
#include "TestProcess.h"
#ifndef _WIN32
#include "TestNoUnnamedFiles.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string_view>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif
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

#ifndef _WIN32
// The environment of this process without CORVANE_KEY, plus key when given.
std::vector<std::string> ChildEnvironment(const std::optional<std::string>& key)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "CORVANE_KEY=", 12) != 0) {
            environment.emplace_back(*variable);
        }
    }
    if (key) {
        environment.push_back("CORVANE_KEY=" + *key);
    }
    return environment;
}

// The argv or envp of execve over strings that outlive it.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

#endif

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

// Every row has a key, so that only what the row gets wrong can give exit 2.
TEST_F(CliTest, UsageErrorsSayWhatIsWrongInOneLine)
{
    fs::create_directory(folder_ / "Folder");
    WriteFile(folder_ / "my.dat", "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\n");
    const std::string folder = (folder_ / "Folder").string();
    struct {
        std::vector<std::string> arguments;
        std::string problem;
    } const misuses[] = {
        {{}, "give --declaration or -o OUTPUT"},
        {{"--declaration"}, "give the message with -m or -f"},
        {{"--declaration", "-m", "a", "-f", "b"}, "-m and -f exclude each other"},
        {{"--declaration", "-f", "-", "-k", "-"}, "the message and the key cannot both come from standard input"},
        {{"--declaration", "-m"}, "-m (--message) needs a value"},
        {{"--declaration", "--message"}, "--message needs a value"},
        {{"--declaration", "-m", "a", "-m", "b"}, "-m (--message) given twice"},
        {{"--declaration", "--message=a", "-mb"}, "-m (--message) given twice"},
        {{"--declaration", "-m", "a", "-f", "b", "--message-file", "c"}, "-f (--message-file) given twice"},
        {{"-o", "A", "--output=B", "-m", "a"}, "-o (--output) given twice"},
        {{"-o", "A", "-t", "my.dat", "--template", "my.dat", "-m", "a"}, "-t (--template) given twice"},
        {{"--declaration", "-m", "a", "-k", "k", "--key-file=k"}, "-k (--key-file) given twice"},
        {{"--declaration", "-o", "Demo", "-m", "a"}, "--declaration and -o exclude each other"},
        {{"--declaration", "-t", "x.dat", "-m", "a"}, "-t goes with -o only"},
        {{"--declaration", "--unit", "-m", "a"}, "--unit goes with -o only"},
        {{"--unit", "-m", "a"}, "give --declaration or -o OUTPUT"},
        {{"-o", "Demo", "--unit", "-t", "x.dat", "-m", "a"}, "-t and --unit exclude each other"},
        {{"-o", "Demo", "-t", "x.dat", "--unit", "-m", "a"}, "-t and --unit exclude each other"},
        // The key never on the command line, nor shown when tried there.
        {{"--declaration", "-m", "a", "--key", "k"}, "unknown option: --key"},
        {{"--declaration", "-m", "a", "--key=hush"}, "unknown option: --key"},
        {{"--declaration", "-m", "a", "-K", "k"}, "unknown option: -K"},
        {{"--decl", "-m", "a"}, "unknown option: --decl"},
        {{"--declaration=yes", "-m", "a"}, "--declaration takes no value"},
        {{"--declaration", "-m", "a", "stray"}, "unexpected argument: stray"},
        {{"--declaration", "-m", "a", "--", "-f", "b"}, "unexpected argument: -f"},
        // A folder alone would give a hidden ".pas" (or "..pas") in it.
        {{"-o", "Folder/", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
        {{"-o", folder + "/", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
        {{"-o", "", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
        {{"-o", ".", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
        {{"-o", "..", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
        {{"-o", "Folder/.", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
        {{"--output=Folder/..", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
    };
    for (const auto& misuse : misuses) {
        const TRun run = Run(misuse.arguments, "", "secret");
        EXPECT_EQ(run.status, 2) << testing::PrintToString(misuse.arguments);
        EXPECT_EQ(run.err, "corvane-cli: " + misuse.problem + "\nTry 'corvane-cli --help'.\n")
            << testing::PrintToString(misuse.arguments);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Folder", "my.dat"}));
        EXPECT_TRUE(fs::is_empty(folder_ / "Folder"));
    }

    // Without a terminal, a key source is all that is missing.
    const TRun noKey = Run({"--declaration", "-m", "a"}, "not read");
    EXPECT_EQ(noKey.status, 2);
    EXPECT_EQ(noKey.err, "corvane-cli: no key: give -k FILE, set CORVANE_KEY or run on a terminal\n"
                         "Try 'corvane-cli --help'.\n");
}

std::string WithCrLf(std::string_view lines)
{
    std::string text;
    for (const char c : lines) {
        text += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return text;
}

// Every spelling of every option: short, short with the value attached,
// long, long with "=", and "--" at the end.
TEST_F(CliTest, EverySpellingOfTheOptions)
{
    WriteFile(folder_ / "my.dat", "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\n");
    WriteFile(folder_ / "msg.txt", "Hello from Corvane, 20");
    WriteFile(folder_ / "key.txt", "secret");
    const std::vector<std::string> declarations[] = {
        {"--declaration", "-m", "Hello from Corvane, 20", "-k", "key.txt"},
        {"-mHello from Corvane, 20", "-kkey.txt", "--declaration"},
        {"--declaration", "--message", "Hello from Corvane, 20", "--key-file", "key.txt", "--"},
        {"--declaration", "--message=Hello from Corvane, 20", "--key-file=key.txt"},
        {"--declaration", "-f", "msg.txt", "-k", "key.txt"},
        {"--declaration", "-fmsg.txt", "-kkey.txt"},
        {"--declaration", "--message-file", "msg.txt", "--key-file", "key.txt"},
        {"--declaration", "--message-file=msg.txt", "--key-file=key.txt"},
        {"--declaration", "--message-file=-", "--key-file=key.txt"},
    };
    for (const auto& arguments : declarations) {
        const TRun run = Run(arguments, "Hello from Corvane, 20");
        EXPECT_EQ(run.status, 0) << testing::PrintToString(arguments) << run.err;
        EXPECT_EQ(run.out, HelloDeclaration) << testing::PrintToString(arguments);
    }

    const std::vector<std::string> sources[] = {
        {"-o", "Demo", "-t", "my.dat", "-m", "Hello from Corvane, 20", "-k", "key.txt"},
        {"-oDemo", "-tmy.dat", "-mHello from Corvane, 20", "-kkey.txt"},
        {"--output", "Demo", "--template", "my.dat", "--message", "Hello from Corvane, 20", "-k", "key.txt"},
        {"--output=Demo", "--template=my.dat", "--message=Hello from Corvane, 20", "-k", "key.txt", "--"},
    };
    for (const auto& arguments : sources) {
        fs::remove(folder_ / "Demo.pas");
        const TRun run = Run(arguments);
        EXPECT_EQ(run.status, 0) << testing::PrintToString(arguments) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        EXPECT_EQ(ReadFile(folder_ / "Demo.pas"),
                  "program Demo;\r\n" + WithCrLf(HelloDeclaration))
            << testing::PrintToString(arguments);
    }
}

TEST_F(CliTest, HelpAndVersion)
{
    std::vector<std::vector<std::string>> helps = {{"--help"}, {"-h"}, {"--declaration", "--help", "--nonsense"}};
#ifdef _WIN32
    helps.push_back({"/?"}); // as the system's own tools take it
#endif
    for (const auto& arguments : helps) {
        const TRun help = Run(arguments);
        EXPECT_EQ(help.status, 0) << testing::PrintToString(arguments);
        EXPECT_TRUE(help.out.starts_with("Usage: corvane-cli --declaration (-m TEXT | -f FILE) [-k FILE]\n"))
            << help.out;
        EXPECT_NE(help.out.find("\n  -h, --help "), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
    }

    const TRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "corvane-cli " CORVANE_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

// CORVANE_AES=portable must reach the cipher: both engines give the same
// bytes, so corvane-cli reports the one that ran when CORVANE_AES_REPORT
// is set.
TEST_F(CliTest, TheEngineAskedForIsTheOneThatRuns)
{
    WriteFile(folder_ / "my.dat", "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\n");
    const std::string fastest = corvane::AESEngineSupported(corvane::TAESEngine::AESNI) ? "AES-NI" : "portable";
    struct {
        std::optional<std::string> choice;
        std::string engine;
    } const cases[] = {{std::nullopt, fastest}, {"portable", "portable"}, {"", fastest}, {"fast", fastest}};
    for (const auto& c : cases) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--declaration", "-m", "Hello from Corvane, 20"},
              std::vector<std::string>{"-o", "Demo", "-t", "my.dat", "-m", "Hello from Corvane, 20"}}) {
            TRun run = corvane::test::RunProgram(
                CliPath(), arguments, folder_, "",
                {{"CORVANE_KEY", "secret"}, {"CORVANE_AES", c.choice}, {"CORVANE_AES_REPORT", "1"}});
            run.err = corvane::test::LinesWithLf(run.err);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "corvane-cli: AES engine: " + c.engine + "\n")
                << "CORVANE_AES=" << c.choice.value_or("(unset)") << " " << arguments[0];
        }
    }
}

// The file is written as asked, exit 0, but what a Pascal compiler would
// refuse, or a message missing from the output, is said on standard error.
TEST_F(CliTest, WarnsOfOutputsThatWillNotCompile)
{
    const std::string named = "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\n";
    struct {
        std::string templateText;
        std::string output;
        std::string written; // the file corvane-cli writes
        std::string warning; // after "corvane-cli: warning: "; empty for none
    } const cases[] = {
        {named, "Demo_2", "Demo_2.pas", ""},
        {named, "_x", "_x.pas", ""},
        {named, "my-tool.txt", "my-tool.pas", "the name \"my-tool\" is not a Pascal identifier, so my-tool.pas will not compile"},
        {named, "1st", "1st.pas", "the name \"1st\" is not a Pascal identifier, so 1st.pas will not compile"},
        {named, "my tool", "my tool.pas", "the name \"my tool\" is not a Pascal identifier, so my tool.pas will not compile"},
        {named, ".hidden", ".pas", "the name \"\" is not a Pascal identifier, so .pas will not compile"},
        {named, "begin", "begin.pas", "the name \"begin\" is a reserved word in Pascal, so begin.pas will not compile"},
        {named, "Unit.txt", "Unit.pas", "the name \"Unit\" is a reserved word in Pascal, so Unit.pas will not compile"},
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
        EXPECT_EQ(run.err, "corvane-cli: the key has more than one line; give it as a single line\n");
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

#ifndef _WIN32
// Message files that are not what stat says: /proc and /sys files, which
// report a size of 0 or a page, standard input as a file, and pipes.
TEST_F(CliTest, MessageFilesOfEveryKind)
{
    std::ifstream in("/proc/version", std::ios::binary);
    const std::string version((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string expected = *corvane::BuildCiphertextDeclaration(version, "secret") + "\r";
    std::replace(expected.begin(), expected.end(), '\r', '\n');
    const TRun proc = Run({"--declaration", "-f", "/proc/version"}, "", "secret");
    EXPECT_EQ(proc.status, 0) << proc.err;
    EXPECT_EQ(proc.out, expected);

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
        const TRun piped = corvane::test::RunProgram("/bin/bash", {"-c", script, CliPath()}, folder_, "",
                                                     {{"CORVANE_KEY", "secret"}});
        EXPECT_EQ(piped.status, 0) << script << piped.err;
        EXPECT_EQ(piped.out, HelloDeclaration) << script;
    }
}

// Help and version are output like any other: lost, they fail.
TEST_F(CliTest, HelpAndVersionToAFullOrClosedOutputFail)
{
    for (const char* option : {"--help", "--version"}) {
        for (const bool closed : {false, true}) {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            if (closed) {
                posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
            } else {
                posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
            }
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder_ / "err").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
            std::vector<std::string> arguments = {CliPath(), option};
            const std::vector<char*> argv = Pointers(arguments);
            pid_t pid = 0;
            ASSERT_EQ(::posix_spawn(&pid, CliPath().c_str(), &actions, nullptr, argv.data(), environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << option << (closed ? " closed" : " full");
            EXPECT_EQ(ReadFile(folder_ / "err"),
                      "corvane-cli: Cannot write to standard output. " +
                          corvane::platform::SystemErrorText(closed ? EBADF : ENOSPC) + ".\n")
                << option;
        }
    }
}

// ---- On a terminal ----

// corvane-cli started in a session of its own on a pseudo-terminal, which
// is its controlling terminal, standard input and standard error, with
// standard output on a pipe and no CORVANE_KEY. The test keeps the
// terminal's other end to type on and read from, and a handle to the
// terminal itself to look at its modes. Given input, standard input is a
// pipe that holds it instead. The signals in ignored start ignored, as
// nohup and "trap '' HUP" leave them.
class TTerminalRun {
public:
    TTerminalRun(const fs::path& folder, std::vector<std::string> arguments,
                 const std::optional<std::string>& input = std::nullopt, std::vector<int> ignored = {})
    {
        const std::string cli = CliPath();
        arguments.insert(arguments.begin(), cli);
        const std::vector<char*> argv = Pointers(arguments);
        std::vector<std::string> environment = ChildEnvironment(std::nullopt);
        const std::vector<char*> envp = Pointers(environment);
        int output[2];
        int inputPipe[2] = {-1, -1};
        if (::openpty(&master_, &terminal_, nullptr, nullptr, nullptr) != 0 || ::pipe(output) != 0 ||
            (input && ::pipe(inputPipe) != 0)) {
            ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
            return;
        }
        modesAtStart_ = LocalModes();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::ioctl(terminal_, TIOCSCTTY, 0);
            ::dup2(input ? inputPipe[0] : terminal_, STDIN_FILENO);
            for (const int signal : ignored) {
                ::signal(signal, SIG_IGN);
            }
            ::dup2(output[1], STDOUT_FILENO);
            ::dup2(terminal_, STDERR_FILENO);
            ::close(master_);
            ::close(terminal_);
            ::close(output[0]);
            ::close(output[1]);
            if (input) {
                ::close(inputPipe[0]);
                ::close(inputPipe[1]);
            }
            if (::chdir(folder.c_str()) == 0) {
                ::execve(cli.c_str(), argv.data(), envp.data());
            }
            ::_exit(127);
        }
        ::close(output[1]);
        output_ = output[0];
        if (input) {
            ::close(inputPipe[0]);
            EXPECT_EQ(::write(inputPipe[1], input->data(), input->size()), static_cast<ssize_t>(input->size()));
            ::close(inputPipe[1]);
        }
    }
    TTerminalRun(const TTerminalRun&) = delete;
    TTerminalRun& operator=(const TTerminalRun&) = delete;
    ~TTerminalRun()
    {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {master_, terminal_, output_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    // Reads the terminal until what it showed ends with text.
    bool WaitUntilShown(std::string_view text)
    {
        while (!shown_.ends_with(text)) {
            if (!ReadSome(master_, shown_, 5000)) {
                return false;
            }
        }
        return true;
    }
    void Type(std::string_view keys) const
    {
        EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void Signal(int signal) const { ::kill(pid_, signal); }

    // The wait status once the program has ended; nothing after 5 seconds.
    std::optional<int> Ended()
    {
        for (int waited = 0; !status_ && waited < 5000; waited += 10) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
            } else {
                ::usleep(10000);
            }
        }
        return status_;
    }
    // Everything the terminal has shown, once the program has ended.
    const std::string& Shown()
    {
        while (ReadSome(master_, shown_, 0)) {
        }
        return shown_;
    }
    std::string Output()
    {
        std::string text;
        while (ReadSome(output_, text, 0)) {
        }
        return text;
    }
    // As the terminal was made, before the program could change it.
    tcflag_t ModesAtStart() const { return modesAtStart_; }
    tcflag_t LocalModes() const
    {
        termios modes{};
        EXPECT_EQ(::tcgetattr(terminal_, &modes), 0);
        return modes.c_lflag;
    }

private:
    static bool ReadSome(int fd, std::string& text, int timeoutMs)
    {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) != 1 || (ready.revents & POLLIN) == 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int master_ = -1;
    int terminal_ = -1;
    int output_ = -1;
    std::string shown_;
    tcflag_t modesAtStart_ = 0;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::string DescribeStatus(std::optional<int> status)
{
    if (!status) {
        return "still running";
    }
    if (WIFSIGNALED(*status)) {
        return std::string("killed by ") + strsignal(WTERMSIG(*status));
    }
    return "exit status " + std::to_string(WEXITSTATUS(*status));
}

TEST_F(CliTest, KeyPromptOnATerminalHidesTheTypedKey)
{
    TTerminalRun run(folder_, {"--declaration", "-m", "Hello from Corvane, 20"});
    const tcflag_t modesBefore = run.ModesAtStart();
    ASSERT_TRUE(run.WaitUntilShown("Key: ")) << run.Shown();
    EXPECT_EQ(run.LocalModes() & ECHO, 0U);

    run.Type("secret\n");
    const std::optional<int> status = run.Ended();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(status);
    EXPECT_EQ(run.Output(), HelloDeclaration);
    // The prompt and the line break the program puts after the hidden key.
    EXPECT_EQ(run.Shown(), "Key: \r\n");
    EXPECT_EQ(run.LocalModes(), modesBefore);
}

// The message on standard input, from a pipe: the key still comes from the
// terminal the user sits at.
TEST_F(CliTest, KeyPromptOnTheTerminalWhileStandardInputIsTheMessage)
{
    TTerminalRun run(folder_, {"--declaration", "-f", "-"}, "Hello from Corvane, 20\n");
    ASSERT_TRUE(run.WaitUntilShown("Key: ")) << run.Shown();
    run.Type("secret\n");
    const std::optional<int> status = run.Ended();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(status);
    EXPECT_EQ(run.Output(), HelloDeclaration);
    EXPECT_EQ(run.Shown(), "Key: \r\n");
}

// Started with hang-up ignored (nohup), the run outlives a hang-up.
TEST_F(CliTest, IgnoredHangUpStaysIgnored)
{
    TTerminalRun run(folder_, {"--declaration", "-m", "Hello from Corvane, 20"}, std::nullopt, {SIGHUP});
    ASSERT_TRUE(run.WaitUntilShown("Key: ")) << run.Shown();
    run.Signal(SIGHUP);
    run.Type("secret\n");
    const std::optional<int> status = run.Ended();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(status);
    EXPECT_EQ(run.Output(), HelloDeclaration);
}

struct TPromptEnd {
    const char* name;
    std::string typed;  // at the prompt, or
    int sent = 0;       // a signal sent to the program there
    int endingSignal;   // what the program dies of; 0 when it exits
    int exitStatus;
};

void PrintTo(const TPromptEnd& row, std::ostream* out)
{
    *out << row.name;
}

class PromptEndTest : public CliTest, public testing::WithParamInterface<TPromptEnd> {};

// However the program ends at the prompt, the terminal gets its echo back:
// the next thing typed there may be a password.
TEST_P(PromptEndTest, TerminalGetsItsEchoBack)
{
    const TPromptEnd& c = GetParam();
    TTerminalRun run(folder_, {"--declaration", "-m", "Hello from Corvane, 20"});
    const tcflag_t modesBefore = run.ModesAtStart();
    ASSERT_NE(modesBefore & ECHO, 0U);
    ASSERT_TRUE(run.WaitUntilShown("Key: ")) << run.Shown();
    ASSERT_EQ(run.LocalModes() & ECHO, 0U);

    if (c.sent != 0) {
        run.Signal(c.sent);
    } else {
        run.Type(c.typed);
    }
    const std::optional<int> status = run.Ended();
    ASSERT_TRUE(status.has_value());
    if (c.endingSignal != 0) {
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.endingSignal) << DescribeStatus(status);
    } else {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.exitStatus) << DescribeStatus(status);
    }
    EXPECT_EQ(run.LocalModes(), modesBefore) << "echo " << ((run.LocalModes() & ECHO) != 0 ? "on" : "off");
    EXPECT_EQ(run.Output(), "");
    EXPECT_TRUE(run.Shown().starts_with("Key: \r\n")) << run.Shown();
}

INSTANTIATE_TEST_SUITE_P(Ends, PromptEndTest,
                         testing::Values(TPromptEnd{"ctrl_c_typed", "\x03", 0, SIGINT, 0},
                                         TPromptEnd{"sigterm", "", SIGTERM, SIGTERM, 0},
                                         TPromptEnd{"sighup", "", SIGHUP, SIGHUP, 0},
                                         // An empty key, at the end of input.
                                         TPromptEnd{"ctrl_d_typed", "\x04", 0, 0, 1}),
                         [](const testing::TestParamInfo<TPromptEnd>& row) { return row.param.name; });

// ---- Interrupted while writing ----

enum class TWriteStage { TemporaryCreated, ContentWritten };

// Runs corvane-cli traced, stopping it at every system call entry and exit,
// and once it has made the file the new output goes to (opened with O_CREAT
// or O_TMPFILE), or written to it, sends it the signal and lets it go
// untraced. With unnamedRefused it runs as on a file system without unnamed
// files. Gives the wait status, or nothing when the program cannot be
// traced here.
std::optional<int> RunAndSignalAt(const fs::path& folder, std::vector<std::string> arguments, const std::string& key,
                                  bool unnamedRefused, int signal, TWriteStage stage, bool& signalled)
{
    const std::string cli = CliPath();
    arguments.insert(arguments.begin(), cli);
    const std::vector<char*> argv = Pointers(arguments);
    std::vector<std::string> environment = ChildEnvironment(key);
    const std::vector<char*> envp = Pointers(environment);
    constexpr int CannotTrace = 126;

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        if (::chdir(folder.c_str()) != 0 || ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 ||
            (unnamedRefused && !corvane::test::RefuseUnnamedFiles())) {
            ::_exit(CannotTrace);
        }
        ::execve(cli.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0); // stopped at the exec
    if (WIFEXITED(status) && WEXITSTATUS(status) == CannotTrace) {
        return std::nullopt;
    }
    if (!WIFSTOPPED(status)) {
        return status;
    }
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    signalled = false;
    int passOn = 0;
    std::uint64_t call = 0;     // the system call of the last entry stop
    std::uint64_t callArguments[3] = {};
    long long output = -1; // the new output's descriptor, once opened
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, passOn);
        passOn = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFSTOPPED(status)) {
            return status; // ended without reaching the point
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            passOn = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0) {
            continue;
        }
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            call = info.entry.nr;
            std::copy_n(info.entry.args, 3, callArguments);
            continue;
        }
        if (info.op != PTRACE_SYSCALL_INFO_EXIT || info.exit.is_error != 0) {
            continue;
        }
        constexpr std::uint64_t Creating = O_CREAT | (O_TMPFILE & ~O_DIRECTORY);
        bool reached = false;
        if (call == SYS_openat && (callArguments[2] & Creating) != 0) {
            output = info.exit.rval;
            reached = stage == TWriteStage::TemporaryCreated;
        } else if (call == SYS_write && output >= 0 && callArguments[0] == static_cast<std::uint64_t>(output) &&
                   info.exit.rval > 0) {
            reached = stage == TWriteStage::ContentWritten;
        }
        if (reached) {
            // Queued while the program is stopped; it arrives as soon as
            // the program runs on, before its next instruction.
            ::kill(pid, signal);
            ::ptrace(PTRACE_DETACH, pid, nullptr, 0);
            signalled = true;
            break;
        }
    }
    ::waitpid(pid, &status, 0);
    return status;
}

struct TInterruptedWrite {
    const char* name;
    int signal;
    TWriteStage stage;
    bool unnamedRefused;        // as a file system without O_TMPFILE
    std::size_t messageBytes; // many times what one write takes, for a kill mid-way
};

void PrintTo(const TInterruptedWrite& row, std::ostream* out)
{
    *out << row.name;
}

class InterruptedWriteTest : public CliTest, public testing::WithParamInterface<TInterruptedWrite> {};

// Whatever the temporary file is, an interrupt leaves none of it behind;
// nor does a kill -9 when it is unnamed.
TEST_P(InterruptedWriteTest, LeavesNoTemporaryFileAndTheOldOutputWhole)
{
    const TInterruptedWrite& c = GetParam();
    const fs::path out = folder_ / "out";
    fs::create_directory(out);
    WriteFile(folder_ / "my.dat", "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\nend.\n");
    WriteFile(folder_ / "msg.txt", std::string(c.messageBytes, 'M'));
    WriteFile(out / "Demo.pas", "the previous program");

    bool signalled = false;
    const std::optional<int> status =
        RunAndSignalAt(folder_, {"-o", "out/Demo", "-t", "my.dat", "-f", "msg.txt"}, "secret", c.unnamedRefused,
                       c.signal, c.stage, signalled);
    if (!status) {
        GTEST_SKIP() << "corvane-cli cannot be traced here";
    }

    EXPECT_TRUE(signalled) << "the program never reached the point; " << DescribeStatus(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << DescribeStatus(status);
    EXPECT_EQ(ReadFile(out / "Demo.pas"), "the previous program");
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(out)) {
        entries.push_back(entry.path().filename().string() + " (" + std::to_string(entry.file_size()) + " bytes)");
    }
    EXPECT_EQ(entries, std::vector<std::string>{"Demo.pas (20 bytes)"});
}

constexpr std::size_t Small = 22;
constexpr std::size_t Large = 4 << 20;

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedWriteTest,
    testing::Values(TInterruptedWrite{"sigint_as_created", SIGINT, TWriteStage::TemporaryCreated, false, Small},
                    TInterruptedWrite{"sigterm_as_created", SIGTERM, TWriteStage::TemporaryCreated, false, Small},
                    TInterruptedWrite{"sighup_as_created", SIGHUP, TWriteStage::TemporaryCreated, false, Small},
                    TInterruptedWrite{"sigint_once_written", SIGINT, TWriteStage::ContentWritten, false, Small},
                    TInterruptedWrite{"sigterm_once_written", SIGTERM, TWriteStage::ContentWritten, false, Small},
                    TInterruptedWrite{"sighup_once_written", SIGHUP, TWriteStage::ContentWritten, false, Small},
                    // The hard kill in the middle of a large output.
                    TInterruptedWrite{"sigkill_midway", SIGKILL, TWriteStage::ContentWritten, false, Large},
                    // The named temporary file, which the handler must remove.
                    TInterruptedWrite{"named_sigint_as_created", SIGINT, TWriteStage::TemporaryCreated, true, Small},
                    TInterruptedWrite{"named_sigterm_once_written", SIGTERM, TWriteStage::ContentWritten, true, Small},
                    TInterruptedWrite{"named_sighup_midway", SIGHUP, TWriteStage::ContentWritten, true, Large}),
    [](const testing::TestParamInfo<TInterruptedWrite>& row) { return row.param.name; });

#endif

} // namespace
