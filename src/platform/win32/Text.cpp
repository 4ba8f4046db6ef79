// SPDX-License-Identifier: MIT
#include "Text.h"

#include "Files.h"
#include "WideText.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>

namespace corvane::platform {

namespace win32 {

std::wstring WideFromUtf8(std::string_view text)
{
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int wideLength = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wideLength <= 0) {
        ThrowFileError(::GetLastError());
    }
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), wideLength);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text)
{
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int utf8Length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(utf8Length, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), utf8Length, nullptr, nullptr);
    return utf8;
}

std::optional<std::string> AnsiFromWide(std::wstring_view text)
{
    if (text.empty()) {
        return std::string();
    }
    // UTF-8 as the ANSI code page has a form for everything and takes
    // neither the flag nor the question.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL substituted = FALSE;
    BOOL* const substitutedOut = utf8 ? nullptr : &substituted;
    const int length = static_cast<int>(text.size());
    const int ansiLength =
        ::WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, substitutedOut);
    if (ansiLength <= 0 || substituted) {
        return std::nullopt;
    }
    std::string ansi(static_cast<std::size_t>(ansiLength), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, text.data(), length, ansi.data(), ansiLength, nullptr, nullptr);
    return ansi;
}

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

} // namespace win32

using win32::AnsiFromWide;
using win32::Utf8FromWide;
using win32::WideFromUtf8;

std::vector<std::string> CommandLineArguments(int /*argc*/, char** /*argv*/)
{
    // argv is the ANSI form, in which the C runtime has already replaced
    // what the code page cannot hold.
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> arguments(
        ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
    std::vector<std::string> utf8;
    if (arguments) {
        for (int i = 1; i < count; ++i) {
            utf8.push_back(Utf8FromWide(arguments.get()[i]));
        }
    }
    return utf8;
}

std::optional<std::string> EnvironmentVariable(const char* name)
{
    const std::wstring wideName = WideFromUtf8(name);
    for (std::wstring value(256, L'\0');;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length =
            ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        if (length < value.size()) {
            value.resize(length);
            return Utf8FromWide(value);
        }
        value.resize(length);
    }
}

std::optional<std::string> TextFromUtf8(std::string_view utf8)
{
    std::wstring wide;
    try {
        wide = WideFromUtf8(utf8);
    } catch (const TFileError&) {
        return std::nullopt;
    }
    return AnsiFromWide(wide);
}

std::string CannotHoldText(std::string_view what)
{
    return "The " + std::string(what) + " holds characters that code page " + std::to_string(::GetACP()) +
           " cannot hold.";
}

void WriteStandardError(std::string_view utf8)
{
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    const std::wstring wide = [&] {
        try {
            return WideFromUtf8(utf8);
        } catch (const TFileError&) {
            return std::wstring(utf8.begin(), utf8.end());
        }
    }();
    DWORD written = 0;
    DWORD mode = 0;
    if (::GetConsoleMode(error, &mode)) {
        // The console shows the characters themselves, whatever its own
        // code page.
        ::WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // A file or pipe gets the bytes of the ANSI code page, as the system's
    // other programs write them; a character it lacks shows as "?".
    const int length = static_cast<int>(wide.size());
    const DWORD flags = ::GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int ansiLength = ::WideCharToMultiByte(CP_ACP, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(std::max(ansiLength, 0)), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, wide.data(), length, ansi.data(), ansiLength, nullptr, nullptr);
    for (std::string_view rest = ansi; !rest.empty();) {
        if (!::WriteFile(error, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) || written == 0) {
            return;
        }
        rest.remove_prefix(written);
    }
}

} // namespace corvane::platform
