// SPDX-License-Identifier: MIT
// What corvane-cli reads has a bound: keys are one line, messages and the
// files --open reads fit in a generated file, and nothing waits on a FIFO.
// The key is refused alike wherever it comes from and whatever it is for.
#include "TestCli.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using corvane::test::CliTest;
using corvane::test::ReadFile;
using corvane::test::TRun;
using corvane::test::WriteFile;
using namespace std::string_literals;

const std::vector<std::string> Few = {"--iterations", "1000"};
const std::string KeyTooLong = "corvane-cli: The key is longer than 64 KiB; a key is a single line of text.\n";

class CliBoundsTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        WriteFile(folder_ / "sealed.dat", "program $NOMBREPROGRAMA$;\nconst\n$MENSAJESELLADO$\nbegin end.\n");
        WriteFile(folder_ / "msg.txt", "the message");
    }
};

TEST_F(CliBoundsTest, KeyIsReadUpTo64KiBFromEverySource)
{
    const std::string longest(64 * 1024, 'k');
    WriteFile(folder_ / "longest.txt", longest);
    WriteFile(folder_ / "too-long.txt", longest + "k");
    // Line ends and blanks do not count, nor does a byte-order mark.
    WriteFile(folder_ / "line.txt", "\xEF\xBB\xBF " + longest + "\r\n");
    // Of a file no more is read than the longest key in UTF-16 with its mark,
    // its line end and a little room: 131,080 bytes, all of them when the
    // key is 64 KiB and blanks fill the rest, and not one more.
    constexpr std::size_t readLimit = 2 * 64 * 1024 + 8;
    const std::string padded = longest + std::string(readLimit - longest.size() - 2, ' ') + "\r\n";
    ASSERT_EQ(padded.size(), readLimit);
    WriteFile(folder_ / "padded.txt", padded);
    WriteFile(folder_ / "padded-over.txt", " " + padded);
    std::string utf16 = "\xFF\xFE";
    for (std::size_t i = 0; i < longest.size(); ++i) {
        utf16 += "k\0"s;
    }
    utf16 += "\r\0\n\0"s;
    ASSERT_EQ(utf16.size(), 131078U);
    WriteFile(folder_ / "utf16.txt", utf16);
    for (const bool sealed : {false, true}) {
        std::vector<std::string> base = {"--declaration", "-m", "x"};
        if (sealed) {
            base.insert(base.end(), {"--sealed", "--iterations", "1000"});
        }
        const auto with = [&](std::vector<std::string> more) {
            std::vector<std::string> arguments = base;
            arguments.insert(arguments.end(), more.begin(), more.end());
            return arguments;
        };
        EXPECT_EQ(Run(with({"-k", "longest.txt"})).status, 0);
        EXPECT_EQ(Run(with({"-k", "line.txt"})).status, 0);
        for (const char* accepted : {"padded.txt", "utf16.txt"}) {
            const TRun run = Run(with({"-k", accepted}));
            EXPECT_EQ(run.status, 0) << accepted << (sealed ? ", sealed: " : ": ") << run.err;
        }
#ifndef _WIN32 // Windows holds no environment variable of more than 32,767 characters
        EXPECT_EQ(Run(with({}), "", longest).status, 0);
#endif
        struct {
            const char* name;
            TRun run;
        } const refused[] = {
            {"file", Run(with({"-k", "too-long.txt"}))},
            {"file past the read limit", Run(with({"-k", "padded-over.txt"}))},
            {"standard input", Run(with({"-k", "-"}), longest + "k\n")},
#ifndef _WIN32
            {"CORVANE_KEY", Run(with({}), "", longest + "k")},
            {"endless device", Run(with({"-k", "/dev/zero"}))},
#endif
        };
        for (const auto& r : refused) {
            EXPECT_EQ(r.run.status, 1) << r.name << (sealed ? ", sealed" : "");
            EXPECT_EQ(r.run.err, KeyTooLong) << r.name << (sealed ? ", sealed" : "");
            EXPECT_EQ(r.run.out, "") << r.name;
        }
    }
}

// "ключ" as editors and shells save it: every form is the one key typed,
// for writing and for --open, in both formats.
TEST_F(CliBoundsTest, OneKeyWhateverItsFileEncodingInBothFormats)
{
    const std::string utf8 = "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87";                         // ключ
    const std::string utf16le = "\xFF\xFE\x3A\x04\x3B\x04\x4E\x04\x47\x04\r\x00\n\x00"s; // with PowerShell's CR LF
    const std::string utf16be = "\xFE\xFF\x04\x3A\x04\x3B\x04\x4E\x04\x47"s;
    WriteFile(folder_ / "utf8.txt", utf8 + "\n");
    WriteFile(folder_ / "bom.txt", "\xEF\xBB\xBF" + utf8);
    WriteFile(folder_ / "le.txt", utf16le);
    WriteFile(folder_ / "be.txt", utf16be);
    WriteFile(folder_ / "classic.dat", "$MENSAJECIFRADO$");
#ifdef _WIN32
    // A classic key there is text of the ANSI code page, which holds no
    // Cyrillic, and an unmarked key file its bytes (win32_text_test.sh).
    const char* const templates[] = {"sealed.dat"};
#else
    const char* const templates[] = {"classic.dat", "sealed.dat"};
#endif
    for (const char* templateName : templates) {
        for (const char* writtenWith : {"utf8.txt", "bom.txt", "le.txt", "be.txt"}) {
            std::vector<std::string> arguments = {"-o", "Demo", "-t", templateName, "-f", "msg.txt", "-k", writtenWith};
            arguments.insert(arguments.end(), Few.begin(), Few.end());
            if (templateName == "classic.dat"s) {
                arguments.resize(arguments.size() - 2);
            }
            const TRun written = Run(arguments);
            ASSERT_EQ(written.status, 0) << templateName << " " << writtenWith << ": " << written.err;
            for (const char* openedWith : {"utf8.txt", "le.txt", "be.txt"}) {
                const TRun opened = Run({"--open", "Demo.pas", "-k", openedWith});
                EXPECT_EQ(opened.status, 0)
                    << templateName << " " << writtenWith << " " << openedWith << ": " << opened.err;
                EXPECT_EQ(opened.out, templateName == "classic.dat"s ? "the message" : "the message\n")
                    << templateName << " " << writtenWith << " " << openedWith;
            }
#ifndef _WIN32 // the environment there is in the ANSI code page
            EXPECT_EQ(Run({"--open", "Demo.pas"}, "", utf8).status, 0) << templateName << " " << writtenWith;
#endif
        }
    }
    // Half a UTF-16 character is no key, nor is a lone surrogate, in either
    // format.
    WriteFile(folder_ / "odd.txt", utf16le + "A");
    WriteFile(folder_ / "lone-low.txt", "\xFF\xFE\x00\xDC"s);
    WriteFile(folder_ / "lone-high.txt", "\xFE\xFF\xD8\x3D\x00\x41"s);
    for (const char* refused : {"odd.txt", "lone-low.txt", "lone-high.txt"}) {
        for (const bool sealed : {false, true}) {
            std::vector<std::string> arguments = {"--declaration", "-m", "x", "-k", refused};
            if (sealed) {
                arguments.insert(arguments.end(), {"--sealed", "--iterations", "1000"});
            }
            const TRun run = Run(arguments);
            EXPECT_EQ(run.status, 1) << refused << (sealed ? ", sealed" : "");
            EXPECT_EQ(run.err, "corvane-cli: The key is not valid UTF-16 text.\n")
                << refused << (sealed ? ", sealed" : "");
        }
    }
}

// Characters of two, three and four UTF-8 bytes at the edges of their
// ranges, U+1F511 a surrogate pair in UTF-16: the key a UTF-16 file gives,
// in either byte order, is the one in UTF-8, as typed.
TEST_F(CliBoundsTest, Utf16KeysOfEveryCharacterLengthAreTheKeyTyped)
{
    // U+07FF U+0800 U+FFFF U+1F511
    WriteFile(folder_ / "utf8.txt", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x9F\x94\x91\n");
    WriteFile(folder_ / "le.txt", "\xFF\xFE\xFF\x07\x00\x08\xFF\xFF\x3D\xD8\x11\xDD\r\x00\n\x00"s);
    WriteFile(folder_ / "be.txt", "\xFE\xFF\x07\xFF\x08\x00\xFF\xFF\xD8\x3D\xDD\x11"s);
    WriteFile(folder_ / "classic.dat", "$MENSAJECIFRADO$");
#ifdef _WIN32
    // The ANSI code page holds none of them.
    const char* const templates[] = {"sealed.dat"};
#else
    const char* const templates[] = {"classic.dat", "sealed.dat"};
#endif
    for (const char* templateName : templates) {
        for (const char* writtenWith : {"le.txt", "be.txt"}) {
            std::vector<std::string> arguments = {"-o", "Demo", "-t", templateName, "-f", "msg.txt", "-k", writtenWith};
            if (templateName == "sealed.dat"s) {
                arguments.insert(arguments.end(), Few.begin(), Few.end());
            }
            const TRun written = Run(arguments);
            ASSERT_EQ(written.status, 0) << templateName << " " << writtenWith << ": " << written.err;
            const TRun opened = Run({"--open", "Demo.pas", "-k", "utf8.txt"});
            EXPECT_EQ(opened.status, 0) << templateName << " " << writtenWith << ": " << opened.err;
            EXPECT_EQ(opened.out, templateName == "sealed.dat"s ? "the message\n" : "the message")
                << templateName << " " << writtenWith;
        }
    }
}

// A leading UTF-8 byte-order mark is no part of the key, wherever the key
// comes from: CORVANE_KEY="$(cat key.txt)" is the key -k key.txt is. The
// terminal's prompt: test_cli_terminal.cpp.
TEST_F(CliBoundsTest, AByteOrderMarkIsNoPartOfTheKeyFromAnySource)
{
    const std::string marked = "\xEF\xBB\xBFsecret";
    WriteFile(folder_ / "marked.txt", marked + "\n");
    const std::vector<std::string> declaration = {"--declaration", "-m", "Hello from Corvane, 20"};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), declaration.begin(), declaration.end());
        return more;
    };
    struct {
        const char* source;
        TRun run;
    } const runs[] = {
        {"key file", Run(with({"-k", "marked.txt"}))},
        {"standard input", Run(with({"-k", "-"}), marked + "\n")},
#ifndef _WIN32 // the environment there is in the ANSI code page, which has no U+FEFF
        {"CORVANE_KEY", Run(declaration, "", marked)},
#endif
    };
    for (const auto& r : runs) {
        EXPECT_EQ(r.run.status, 0) << r.source << ": " << r.run.err;
        EXPECT_EQ(r.run.out, corvane::test::HelloDeclaration) << r.source;
    }
#ifndef _WIN32
    // Sealed, where a wrong key is told: written under the marked key from
    // the environment, opened with the key alone, and the other way round.
    WriteFile(folder_ / "plain.txt", "secret");
    std::vector<std::string> sealing = {"-o", "Demo", "-t", "sealed.dat", "-f", "msg.txt"};
    sealing.insert(sealing.end(), Few.begin(), Few.end());
    ASSERT_EQ(Run(sealing, "", marked).status, 0);
    EXPECT_EQ(Run({"--open", "Demo.pas", "-k", "plain.txt"}).out, "the message\n");
    sealing.insert(sealing.end(), {"-k", "plain.txt"});
    ASSERT_EQ(Run(sealing).status, 0);
    EXPECT_EQ(Run({"--open", "Demo.pas"}, "", marked).out, "the message\n");
#endif
}

// A key that holds a line break once trimmed is refused when writing; so it
// is when opening, in both formats, rather than being "Wrong key." or, for
// the classic format that has no check, the bytes some other key gives.
TEST_F(CliBoundsTest, OpenRefusesTheTwoLineKeyThatWritingRefuses)
{
    WriteFile(folder_ / "key.txt", "clave");
    WriteFile(folder_ / "two-lines.txt", "cla\nve\n");
    WriteFile(folder_ / "classic.dat", "$MENSAJECIFRADO$");
    const std::string refusal = "corvane-cli: The key has more than one line; give it as a single line.\n";
    const TRun writing = Run({"--declaration", "-m", "x", "-k", "two-lines.txt"});
    EXPECT_EQ(writing.status, 1);
    EXPECT_EQ(writing.err, refusal);
    for (const char* templateName : {"classic.dat", "sealed.dat"}) {
        std::vector<std::string> arguments = {"-o", "Demo", "-t", templateName, "-f", "msg.txt", "-k", "key.txt"};
        if (templateName == "sealed.dat"s) {
            arguments.insert(arguments.end(), Few.begin(), Few.end());
        }
        ASSERT_EQ(Run(arguments).status, 0) << templateName;
        for (const TRun& run :
             {Run({"--open", "Demo.pas", "-k", "two-lines.txt"}), Run({"--open", "Demo.pas"}, "", "a\rb")}) {
            EXPECT_EQ(run.status, 1) << templateName;
            EXPECT_EQ(run.err, refusal) << templateName;
            EXPECT_EQ(run.out, "") << templateName;
        }
    }
}

#ifndef _WIN32
const std::string MessageTooLarge =
    "corvane-cli: The message is larger than 372 MiB; its generated file could not be read back.\n";

struct TOversizedCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string err;
};

// Each row a test of its own: reading 372 MiB of /dev/zero takes a while
// under the sanitizers.
class CliOversizedTest : public CliBoundsTest, public testing::WithParamInterface<TOversizedCase> {};

TEST_P(CliOversizedTest, EndlessAndOversizedInputsAreRefusedWithoutReadingThemWhole)
{
    WriteFile(folder_ / "key.txt", "clave");
    WriteFile(folder_ / "classic.dat", "$MENSAJECIFRADO$");
    WriteFile(folder_ / "set.dat", "unit $NOMBREPROGRAMA$;\n$CAMPOSSECRETOS$\n$MENSAJESELLADO$\n$LECTURASSECRETOS$\n");
    // Sparse files: one just over what --open reads, refused by its size,
    // and a secret of the most a message may hold.
    for (const auto& [name, size] :
         {std::pair{"Huge.pas", (off_t{1} << 30) + 1}, std::pair{"most.bin", off_t{372} << 20}}) {
        const int fd = ::open((folder_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    ASSERT_EQ(::mkfifo((folder_ / "fifo.pas").c_str(), 0644), 0);
    const TRun run = Run(GetParam().arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_FALSE(fs::exists(folder_ / "Demo.pas"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, CliOversizedTest,
    testing::Values(TOversizedCase{"classic_message",
                                   {"-o", "Demo", "-t", "classic.dat", "-f", "/dev/zero", "-k", "key.txt"},
                                   MessageTooLarge},
                    TOversizedCase{"sealed_bytes",
                                   {"-o", "Demo", "-t", "sealed.dat", "--binary", "-f", "/dev/zero", "-k", "key.txt"},
                                   MessageTooLarge},
                    TOversizedCase{"sealed_text",
                                   {"--declaration", "--sealed", "-f", "/dev/zero", "-k", "key.txt"},
                                   MessageTooLarge},
                    TOversizedCase{"secret",
                                   {"-o", "Demo", "-t", "set.dat", "-k", "key.txt", "--secret", "small=msg.txt",
                                    "--secret-bytes", "Endless=/dev/zero", "--secret", "after=msg.txt"},
                                   "corvane-cli: The secret \"Endless\" is larger than 372 MiB; its generated file "
                                   "could not be read back.\n"},
                    TOversizedCase{"secrets_together",
                                   {"-o", "Demo", "-t", "set.dat", "-k", "key.txt", "--secret-bytes", "Most=most.bin",
                                    "--secret", "Last=msg.txt"},
                                   "corvane-cli: The secrets up to \"Last\" are larger than 372 MiB together; their "
                                   "generated file could not be read back.\n"},
                    TOversizedCase{"open_over_1_GiB",
                                   {"--open", "Huge.pas", "-k", "key.txt"},
                                   "corvane-cli: \"Huge.pas\" is not a file Corvane wrote: it is larger than 1 GiB.\n"},
                    TOversizedCase{"open_fifo",
                                   {"--open", "fifo.pas", "-k", "key.txt"},
                                   "corvane-cli: Cannot open file \"fifo.pas\". Not a regular file.\n"},
                    TOversizedCase{"open_device",
                                   {"--open", "/dev/zero", "-k", "key.txt"},
                                   "corvane-cli: Cannot open file \"/dev/zero\". Not a regular file.\n"},
                    TOversizedCase{"template_over_1_GiB",
                                   {"-o", "Demo", "-t", "Huge.pas", "-f", "msg.txt", "-k", "key.txt"},
                                   "corvane-cli: Cannot open file \"Huge.pas\". The template is larger than 1 GiB.\n"}),
    [](const testing::TestParamInfo<TOversizedCase>& row) { return std::string(row.param.name); });

// Told before the derivation starts, which at the largest count takes
// minutes: the program is stopped as soon as the warning is out.
TEST_F(CliBoundsTest, TooManyIterationsAreWarnedOfBeforeDeriving)
{
    const std::string cli = corvane::test::CliPath();
    std::vector<std::string> arguments = {cli, "--declaration", "--sealed", "-m", "x", "--iterations", "4294967295"};
    const std::vector<char*> argv = corvane::test::Pointers(arguments);
    std::vector<std::string> environment = corvane::test::ChildEnvironment("clave");
    const std::vector<char*> envp = corvane::test::Pointers(environment);
    const fs::path errPath = folder_ / "err.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execve(cli.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    std::string err;
    for (int waited = 0; waited < 200 && err.find('\n') == std::string::npos; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        err = ReadFile(errPath);
    }
    int status = 0;
    const bool stillRunning = ::waitpid(pid, &status, WNOHANG) == 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(stillRunning) << "ended before it was stopped: " << corvane::test::DescribeStatus(status);
    EXPECT_EQ(err,
              "corvane-cli: warning: 4294967295 iterations are more than --open tries (50000000); the program "
              "still opens it, slowly\n");
}
#endif

#ifdef _WIN32
// The null device under each of its names, a reserved name with an
// extension among them: refused for what it is, as devices are on POSIX,
// before anything asks it for a size it does not have.
TEST_F(CliBoundsTest, OpenRefusesTheNullDeviceAsNotARegularFile)
{
    WriteFile(folder_ / "key.txt", "secret");
    for (const std::string name : {"NUL", "nul.pas", "\\\\.\\NUL"}) {
        const TRun run = Run({"--open", name, "-k", "key.txt"});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_EQ(run.err, "corvane-cli: Cannot open file \"" + name + "\". Not a regular file.\n");
    }
}
#endif

} // namespace
