// SPDX-License-Identifier: MIT
#include "Console.h"

#include "Files.h"
#include "InterruptCleanup.h"
#include "WriteAll.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace corvane::platform {
namespace {

// Read by the interrupt handler: only fixed storage and flags that are set
// after what they guard has been written.
char TemporaryPath[PATH_MAX + 1];
volatile std::sig_atomic_t HasTemporaryPath = 0;
termios SavedTerminal;
volatile std::sig_atomic_t TerminalFd = -1;

void OnInterrupt(int signal)
{
    if (TerminalFd >= 0) {
        ::tcsetattr(TerminalFd, TCSANOW, &SavedTerminal);
        [[maybe_unused]] const ssize_t ignored = ::write(TerminalFd, "\n", 1);
    }
    if (HasTemporaryPath != 0) {
        ::unlink(TemporaryPath);
    }
    // Ends the process as the signal would have, once this handler returns
    // and the signal is unblocked.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

namespace detail {

void RegisterTemporaryFile(std::string_view path) noexcept
{
    HasTemporaryPath = 0;
    if (path.size() >= sizeof TemporaryPath) {
        return;
    }
    std::memcpy(TemporaryPath, path.data(), path.size());
    TemporaryPath[path.size()] = '\0';
    HasTemporaryPath = 1;
}

void UnregisterTemporaryFile() noexcept
{
    HasTemporaryPath = 0;
}

} // namespace detail

void UseBinaryStandardStreams() {}

std::optional<std::string> AskOnTerminalWithoutEcho(std::string_view prompt)
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        return std::nullopt;
    }
    // Puts the terminal back and closes it on every way out.
    struct TTerminal {
        int fd;
        bool echoHidden = false;
        termios saved{};
        ~TTerminal()
        {
            if (echoHidden) {
                ::tcsetattr(fd, TCSAFLUSH, &saved);
                TerminalFd = -1;
            }
            detail::WriteAll(fd, "\n");
            ::close(fd);
        }
    } terminal{tty};

    if (::tcgetattr(tty, &terminal.saved) == 0) {
        termios silent = terminal.saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        SavedTerminal = terminal.saved;
        TerminalFd = tty;
        terminal.echoHidden = ::tcsetattr(tty, TCSAFLUSH, &silent) == 0;
        if (!terminal.echoHidden) {
            TerminalFd = -1;
        }
    }
    detail::WriteAll(tty, prompt);

    std::string line;
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(tty, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw TFileError(SystemErrorText(errno));
        }
        const std::string_view piece(buffer, static_cast<std::size_t>(got));
        const std::size_t end = piece.find('\n');
        line.append(piece.substr(0, end));
        if (got == 0 || end != std::string_view::npos) {
            return line;
        }
    }
}

void InstallInterruptCleanup()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace corvane::platform
