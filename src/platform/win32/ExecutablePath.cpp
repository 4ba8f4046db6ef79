// SPDX-License-Identifier: MIT
#include "ExecutablePath.h"

#include "FileError.h"
#include "WideText.h"

#include <windows.h>

namespace corvane::platform {

// Asks Windows for the running program's path, doubling the buffer until the whole path fits, and
// returns it as UTF-8.
std::string ExecutablePath()
{
    // The longest path the system can hand out is 32767 characters.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD capacity = static_cast<DWORD>(path.size());
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), capacity);
        if (length == 0) {
            win32::ThrowFileError(::GetLastError());
        }
        // A path that was cut short returns the full capacity, so only a smaller length is
        // complete.
        if (length < capacity) {
            path.resize(length);
            return win32::Utf8FromWide(path);
        }
        // Doubling from 260 goes through 16640 to 33280, the last size tried.
        if (capacity >= 32768) {
            win32::ThrowFileError(ERROR_INSUFFICIENT_BUFFER);
        }
        path.resize(path.size() * 2);
    }
}

} // namespace corvane::platform
