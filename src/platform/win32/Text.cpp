// SPDX-License-Identifier: MIT
#include "Text.h"

#include "Files.h"
#include "WideText.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <memory>

namespace corvane::platform {

using win32::AnsiFromWide;
using win32::AnsiFromWideReplacing;
using win32::Utf8FromWide;
using win32::WideFromUtf8;
using win32::WideFromUtf8Replacing;

std::vector<std::string> CommandLineArguments(int /*argc*/, char** /*argv*/)
{
    // argv is the ANSI form, in which the C runtime has already replaced
    // what the code page cannot hold.
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> arguments(::CommandLineToArgvW(::GetCommandLineW(), &count),
                                                                    &::LocalFree);
    std::vector<std::string> utf8;
    if (arguments) {
        for (int i = 1; i < count; ++i) {
            utf8.push_back(Utf8FromWide(arguments.get()[i]));
        }
    }
    return utf8;
}

namespace {

// The variable's value as the system holds it, in UTF-16.
template <class TWide>
std::optional<TWide> WideEnvironmentVariable(const std::wstring& name)
{
    for (TWide value(256, L'\0');;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        const bool whole = length < value.size();
        value.resize(length);
        if (whole) {
            return value;
        }
    }
}

} // namespace

std::optional<std::string> EnvironmentVariable(const char* name)
{
    const std::optional<std::wstring> value = WideEnvironmentVariable<std::wstring>(WideFromUtf8(name));
    if (!value) {
        return std::nullopt;
    }
    return Utf8FromWide(*value);
}

std::optional<TSecretString> TakeSecretEnvironmentVariable(const char* name)
{
    const std::wstring wideName = WideFromUtf8(name);
    const std::optional<TSecretWideString> value = WideEnvironmentVariable<TSecretWideString>(wideName);
    if (!value) {
        return std::nullopt;
    }
    // The C library's copy of the environment, then the system's.
    if (wchar_t* copy = ::_wgetenv(wideName.c_str())) {
        WipeMemory(copy, std::wcslen(copy) * sizeof(wchar_t));
    }
    ::_wputenv_s(wideName.c_str(), L"");
    ::SetEnvironmentVariableW(wideName.c_str(), nullptr);
    return Utf8FromWide<TSecretString>(*value);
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

std::optional<TSecretString> SecretTextFromUtf8(std::string_view utf8)
{
    TSecretWideString wide;
    try {
        wide = WideFromUtf8<TSecretWideString>(utf8);
    } catch (const TFileError&) {
        return std::nullopt;
    }
    return AnsiFromWide<TSecretString>(wide);
}

unsigned TextCodePage() noexcept
{
    return ::GetACP();
}

void WriteStandardError(std::string_view utf8)
{
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    const std::wstring wide = WideFromUtf8Replacing(utf8);
    DWORD written = 0;
    DWORD mode = 0;
    if (::GetConsoleMode(error, &mode)) {
        // The console shows the characters themselves, whatever its own
        // code page.
        ::WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // A file or pipe gets the bytes of the ANSI code page, as the system's
    // other programs write them.
    const std::string ansi = AnsiFromWideReplacing(wide);
    for (std::string_view rest = ansi; !rest.empty();) {
        if (!::WriteFile(error, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) || written == 0) {
            return;
        }
        rest.remove_prefix(written);
    }
}

} // namespace corvane::platform
