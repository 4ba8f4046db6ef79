// SPDX-License-Identifier: MIT
#include "Interrupts.h"

#include "WideText.h"

#include <windows.h>

#include <atomic>
#include <iterator>
#include <span>

namespace corvane::platform {
namespace {

// Read by the control handler, which the system runs on a thread of its
// own: only fixed storage and flags that are set after what they guard has
// been written.
wchar_t TemporaryPath[32768];
std::atomic<bool> HasTemporaryPath{false};
std::atomic<detail::TTerminalRestore> TerminalRestore{nullptr};

BOOL WINAPI OnConsoleControl(DWORD) noexcept
{
    if (const detail::TTerminalRestore restore = TerminalRestore.load()) {
        restore();
    }
    if (HasTemporaryPath.load()) {
        // Opened with FILE_SHARE_DELETE: it goes once the process has ended.
        ::DeleteFileW(TemporaryPath);
    }
    // Ends the process as Windows' own handler does, with the status that
    // tells a build script it was interrupted (Wine's handler ends it with
    // 0). Terminated, not exited: the main thread may be anywhere.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return TRUE;
}

} // namespace

namespace detail {

void RegisterTemporaryFile(std::string_view path) noexcept
{
    HasTemporaryPath = false;
    // Converted here, not in the handler, which may not allocate; one
    // place is kept for the terminating NUL.
    const std::size_t length =
        win32::WideFromUtf8Replacing(path, std::span(TemporaryPath, std::size(TemporaryPath) - 1));
    if (length == 0) {
        return;
    }
    TemporaryPath[length] = L'\0';
    HasTemporaryPath = true;
}

void UnregisterTemporaryFile() noexcept
{
    HasTemporaryPath = false;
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
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

} // namespace corvane::platform
