// SPDX-License-Identifier: MIT
#include "Interrupts.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace corvane::platform {
namespace {

// Read by the interrupt handler: only fixed storage and flags that are set
// after what they guard has been written.
char TemporaryPath[PATH_MAX + 1];
volatile std::sig_atomic_t HasTemporaryPath = 0;
detail::TTerminalRestore volatile TerminalRestore = nullptr;

void OnInterrupt(int signal)
{
    if (const detail::TTerminalRestore restore = TerminalRestore) {
        restore();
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

void RegisterTerminalRestore(TTerminalRestore restore) noexcept
{
    TerminalRestore = restore;
}

void UnregisterTerminalRestore() noexcept
{
    TerminalRestore = nullptr;
}

} // namespace detail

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
