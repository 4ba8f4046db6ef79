// SPDX-License-Identifier: MIT
#include "SystemPath.h"

#include "WideText.h"

#include <windows.h>

namespace corvane::platform::win32 {

std::wstring SystemPath(std::string_view utf8Path)
{
    std::wstring path = WideFromUtf8(utf8Path);
    // Below the 248 characters a folder may take (260 for a file, less
    // the 12 of a short name inside it) every function takes the path as
    // it is; device names and paths already in a raw form stay so too.
    constexpr std::size_t ClassicLimit = 248;
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) {
        return path;
    }
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return path;
    }
    full.resize(length);
    if (full.size() < ClassicLimit) {
        return path;
    }
    // The raw form takes a full path with "\" only and no "." or ".."
    // parts, which GetFullPathNameW has resolved.
    if (full.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

} // namespace corvane::platform::win32
