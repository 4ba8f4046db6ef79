// SPDX-License-Identifier: MIT
#include "Interrupts.h"

#include <windows.h>

#include <atomic>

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
    constexpr int capacity = static_cast<int>(sizeof TemporaryPath / sizeof TemporaryPath[0]) - 1;
    if (path.size() >= static_cast<std::size_t>(capacity)) {
        return;
    }
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), TemporaryPath, capacity);
    if (length <= 0) {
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
