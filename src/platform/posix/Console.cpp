// SPDX-License-Identifier: MIT
#include "Console.h"

#include "Files.h"
#include "Interrupts.h"
#include "WriteAll.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace corvane::platform {
namespace {

// The terminal whose echo is off, for the interrupt handler to put back.
termios SavedTerminal;
volatile std::sig_atomic_t TerminalFd = -1;

void RestoreTerminalNow() noexcept
{
    if (const int fd = TerminalFd; fd >= 0) {
        ::tcsetattr(fd, TCSANOW, &SavedTerminal);
        [[maybe_unused]] const ssize_t ignored = ::write(fd, "\n", 1);
    }
}

} // namespace

void UseBinaryStandardStreams() {}

bool StandardInputIsTerminal() noexcept
{
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<TSecretString> AskOnTerminalWithoutEcho(std::string_view prompt, std::size_t maxBytes)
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
                // Put back before the handler forgets it: a signal in
                // between restores it twice, never not at all.
                ::tcsetattr(fd, TCSAFLUSH, &saved);
                detail::UnregisterTerminalRestore();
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
        detail::RegisterTerminalRestore(RestoreTerminalNow);
        terminal.echoHidden = ::tcsetattr(tty, TCSAFLUSH, &silent) == 0;
        if (!terminal.echoHidden) {
            detail::UnregisterTerminalRestore();
            TerminalFd = -1;
        }
    }
    detail::WriteAll(tty, prompt);

    TSecretString line;
    char buffer[256];
    // The key passes through the buffer: wiped on every way out.
    struct TWipeBuffer {
        char (&buffer)[256];
        ~TWipeBuffer() { WipeMemory(buffer, sizeof buffer); }
    } wipeBuffer{buffer};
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
        line.append(piece.substr(0, std::min(end, maxBytes + 1 - std::min(line.size(), maxBytes + 1))));
        if (got == 0 || end != std::string_view::npos) {
            return line;
        }
    }
}

} // namespace corvane::platform
