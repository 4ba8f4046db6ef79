// SPDX-License-Identifier: MIT
// corvane-cli interrupted while it writes: stopped under ptrace at chosen
// system calls and signalled there, it leaves no temporary file and the old
// output whole.
#include "TestCli.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "TestNoUnnamedFiles.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvane::test::ChildEnvironment;
using corvane::test::CliPath;
using corvane::test::CliTest;
using corvane::test::DescribeStatus;
using corvane::test::Pointers;
using corvane::test::ReadFile;
using corvane::test::TRun;
using corvane::test::WriteFile;

// The file made for the new output, its first content written to it, and
// the unnamed file given its hidden name (linkat) just before the rename.
// For an update, also the content flushed (fsync) and read back (pread).
enum class TWriteStage { TemporaryCreated, ContentWritten, Linked, Synced, ReadBack };

// Runs corvane-cli traced, stopping it at every system call entry and exit,
// and once it has made the file the new output goes to (opened with O_CREAT
// or O_TMPFILE), written to it, or linked it to a name, sends it the signal
// and lets it go untraced. With unnamedRefused it runs as on a file system
// without unnamed files. Gives the wait status, or nothing when the program
// cannot be traced here.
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
    std::uint64_t call = 0; // the system call of the last entry stop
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
        } else if (call == SYS_linkat) {
            reached = stage == TWriteStage::Linked;
        } else if (call == SYS_fsync && callArguments[0] == static_cast<std::uint64_t>(output)) {
            reached = stage == TWriteStage::Synced;
        } else if (call == SYS_pread64 && callArguments[0] == static_cast<std::uint64_t>(output)) {
            reached = stage == TWriteStage::ReadBack;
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
    bool unnamedRefused;      // as a file system without O_TMPFILE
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
    const std::optional<int> status = RunAndSignalAt(folder_, {"-o", "out/Demo", "-t", "my.dat", "-f", "msg.txt"},
                                                     "secret", c.unnamedRefused, c.signal, c.stage, signalled);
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
                    // Between the link and the rename the file has a name,
                    // which the handler must know of to remove.
                    TInterruptedWrite{"sigint_once_linked", SIGINT, TWriteStage::Linked, false, Small},
                    // The hard kill in the middle of a large output.
                    TInterruptedWrite{"sigkill_midway", SIGKILL, TWriteStage::ContentWritten, false, Large},
                    // The named temporary file, which the handler must remove.
                    TInterruptedWrite{"named_sigint_as_created", SIGINT, TWriteStage::TemporaryCreated, true, Small},
                    TInterruptedWrite{"named_sigterm_once_written", SIGTERM, TWriteStage::ContentWritten, true, Small},
                    TInterruptedWrite{"named_sighup_midway", SIGHUP, TWriteStage::ContentWritten, true, Large}),
    [](const testing::TestParamInfo<TInterruptedWrite>& row) { return row.param.name; });

struct TInterruptedUpdate {
    const char* name;
    int signal;
    TWriteStage stage;
    bool unnamedRefused;
};

void PrintTo(const TInterruptedUpdate& row, std::ostream* out)
{
    *out << row.name;
}

class InterruptedUpdateTest : public CliTest, public testing::WithParamInterface<TInterruptedUpdate> {};

// An update stopped at any step before the rename, the read-back included,
// leaves the old unit as it was and nothing beside it.
TEST_P(InterruptedUpdateTest, LeavesTheOldUnitAndNoTemporaryFile)
{
    const TInterruptedUpdate& c = GetParam();
    WriteFile(folder_ / "set.dat",
              "unit $NOMBREPROGRAMA$;\ninterface\ntype\n  T$NOMBREPROGRAMA$ = record\n"
              "    $CAMPOSSECRETOS$\n  end;\nimplementation\nconst\n  $MENSAJESELLADO$\n"
              "begin\n  $LECTURASSECRETOS$\nend.\n");
    WriteFile(folder_ / "old.txt", "old value");
    WriteFile(folder_ / "new.txt", "new value");
    const fs::path out = folder_ / "out";
    fs::create_directory(out);
    const TRun written =
        Run({"-o", "out/AppSecrets", "-t", "set.dat", "--iterations", "1000", "--secret", "A=old.txt"}, "", "secret");
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string before = ReadFile(out / "AppSecrets.pas");

    bool signalled = false;
    const std::optional<int> status =
        RunAndSignalAt(folder_, {"--update", "out/AppSecrets.pas", "-t", "set.dat", "--secret", "A=new.txt"}, "secret",
                       c.unnamedRefused, c.signal, c.stage, signalled);
    if (!status) {
        GTEST_SKIP() << "corvane-cli cannot be traced here";
    }
    EXPECT_TRUE(signalled) << "the program never reached the point; " << DescribeStatus(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << DescribeStatus(status);
    EXPECT_EQ(ReadFile(out / "AppSecrets.pas"), before);
    EXPECT_EQ(corvane::test::FolderEntries(out), std::vector<std::string>{"AppSecrets.pas"});
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedUpdateTest,
    testing::Values(TInterruptedUpdate{"sigint_once_written", SIGINT, TWriteStage::ContentWritten, false},
                    TInterruptedUpdate{"sigterm_once_synced", SIGTERM, TWriteStage::Synced, false},
                    TInterruptedUpdate{"sighup_reading_back", SIGHUP, TWriteStage::ReadBack, false},
                    TInterruptedUpdate{"sigkill_reading_back", SIGKILL, TWriteStage::ReadBack, false},
                    TInterruptedUpdate{"sigint_once_linked", SIGINT, TWriteStage::Linked, false},
                    TInterruptedUpdate{"named_sigterm_reading_back", SIGTERM, TWriteStage::ReadBack, true},
                    TInterruptedUpdate{"named_sighup_once_synced", SIGHUP, TWriteStage::Synced, true}),
    [](const testing::TestParamInfo<TInterruptedUpdate>& row) { return row.param.name; });

} // namespace
#endif
