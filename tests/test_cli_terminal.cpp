// SPDX-License-Identifier: MIT
// corvane-cli asking for the key on a terminal: the typed key is not
// echoed, and however the program ends there the terminal gets its echo back.
#include "TestCli.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvane::test::ChildEnvironment;
using corvane::test::CliPath;
using corvane::test::CliTest;
using corvane::test::DescribeStatus;
using corvane::test::HelloDeclaration;
using corvane::test::Pointers;
using corvane::test::TRun;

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

// A key pasted from a file saved with a byte-order mark: the mark is no
// part of it, as it is no part of the key that file gives with -k.
TEST_F(CliTest, KeyTypedOnATerminalLosesALeadingByteOrderMark)
{
    TTerminalRun run(folder_, {"--declaration", "-m", "Hello from Corvane, 20"});
    ASSERT_TRUE(run.WaitUntilShown("Key: ")) << run.Shown();
    run.Type("\xEF\xBB\xBFsecret\n");
    const std::optional<int> status = run.Ended();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(status);
    EXPECT_EQ(run.Output(), HelloDeclaration);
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
    std::string typed; // at the prompt, or
    int sent = 0;      // a signal sent to the program there
    int endingSignal;  // what the program dies of; 0 when it exits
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

// --update at the terminal: the old key first, then each value from "-",
// then the new key twice, none of them echoed; a wrong old key asks for
// nothing more, and new keys that differ change nothing.
TEST_F(CliTest, UpdateAsksTheOldKeyTheValuesAndTheNewKeyTwiceWithoutEcho)
{
    corvane::test::WriteFile(folder_ / "set.dat",
                             "unit $NOMBREPROGRAMA$;\ninterface\ntype\n  T$NOMBREPROGRAMA$ = record\n"
                             "    $CAMPOSSECRETOS$\n  end;\nimplementation\nconst\n  $MENSAJESELLADO$\n"
                             "begin\n  $LECTURASSECRETOS$\nend.\n");
    corvane::test::WriteFile(folder_ / "old.txt", "old key");
    corvane::test::WriteFile(folder_ / "new.txt", "new key");
    corvane::test::WriteFile(folder_ / "a.txt", "first value");
    ASSERT_EQ(Run({"-o", "AppSecrets", "-t", "set.dat", "-k", "old.txt", "--iterations", "100000", "--secret",
                   "A=a.txt", "--secret", "B=a.txt"})
                  .status,
              0);
    const std::string original = corvane::test::ReadFile(folder_ / "AppSecrets.pas");
    const std::vector<std::string> update = {"--update", "AppSecrets.pas", "-t", "set.dat", "--secret",
                                             "A=-",      "--rekey"};
    {
        TTerminalRun run(folder_, update);
        const tcflag_t modesBefore = run.ModesAtStart();
        ASSERT_TRUE(run.WaitUntilShown("Key: ")) << run.Shown();
        EXPECT_EQ(run.LocalModes() & ECHO, 0U);
        run.Type("other key\n");
        const std::optional<int> status = run.Ended();
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeStatus(status);
        EXPECT_EQ(run.Shown(), "Key: \r\nWrong key.\r\n");
        EXPECT_EQ(run.LocalModes(), modesBefore);
    }
    {
        TTerminalRun run(folder_, update);
        for (const auto& [prompt, typed] :
             std::vector<std::pair<std::string, std::string>>{{"Key: ", "old key\n"},
                                                              {"Value of A: ", "typed value\n"},
                                                              {"New key: ", "new key\n"},
                                                              {"New key again: ", "new kez\n"}}) {
            ASSERT_TRUE(run.WaitUntilShown(prompt)) << run.Shown();
            EXPECT_EQ(run.LocalModes() & ECHO, 0U) << prompt;
            run.Type(typed);
        }
        const std::optional<int> status = run.Ended();
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeStatus(status);
        EXPECT_EQ(run.Shown(),
                  "Key: \r\nValue of A: \r\nNew key: \r\nNew key again: \r\n"
                  "corvane-cli: the new keys typed differ; nothing was changed\r\n");
        EXPECT_EQ(corvane::test::ReadFile(folder_ / "AppSecrets.pas"), original);
    }
    TTerminalRun run(folder_, update);
    for (const auto& [prompt, typed] :
         std::vector<std::pair<std::string, std::string>>{{"Key: ", "old key\n"},
                                                          {"Value of A: ", "typed value\n"},
                                                          {"New key: ", "new key\n"},
                                                          {"New key again: ", "new key\n"}}) {
        ASSERT_TRUE(run.WaitUntilShown(prompt)) << run.Shown();
        EXPECT_EQ(run.LocalModes() & ECHO, 0U) << prompt;
        run.Type(typed);
    }
    const std::optional<int> status = run.Ended();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(status);
    EXPECT_EQ(run.Shown(), "Key: \r\nValue of A: \r\nNew key: \r\nNew key again: \r\n");
    const TRun opened = Run({"--open", "AppSecrets.pas", "-k", "new.txt", "--name", "A"});
    EXPECT_EQ(opened.out, "typed value");
}

} // namespace
#endif
