// SPDX-License-Identifier: MIT
#include "WideText.h"

#include "FileError.h"
#include "Secret.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace corvane::platform::win32 {
namespace {

// With a null out and capacity 0 it only returns the UTF-16 units needed. The length is passed
// explicitly, so text needs no terminating NUL and none is counted or written.
int Utf8ToWide(std::string_view text, DWORD flags, wchar_t* out, int capacity) noexcept
{
    return ::MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out, capacity);
}

template <class TWide>
TWide WideFromUtf8With(std::string_view text, DWORD flags)
{
    // The system call rejects a length of zero, so without this an empty text would be reported as
    // an error.
    if (text.empty()) {
        return {};
    }
    const int wideLength = Utf8ToWide(text, flags, nullptr, 0);
    if (wideLength <= 0) {
        ThrowFileError(::GetLastError());
    }
    TWide wide(static_cast<std::size_t>(wideLength), L'\0');
    // The same text and flags as in the sizing pass, so the result fills the string exactly: the
    // two bytes C3 A9 become one unit.
    Utf8ToWide(text, flags, wide.data(), wideLength);
    return wide;
}

// The best-fit neighbours are asked away except where the ANSI code page
// is UTF-8, which has a form for everything and takes neither the flag nor
// the question whether a character was replaced.
bool AnsiIsUtf8() noexcept
{
    return ::GetACP() == CP_UTF8;
}

int WideToAnsi(std::wstring_view text, char* out, int capacity, BOOL* replaced) noexcept
{
    const DWORD flags = AnsiIsUtf8() ? 0 : WC_NO_BEST_FIT_CHARS;
    return ::WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()), out, capacity, nullptr,
                                 AnsiIsUtf8() ? nullptr : replaced);
}

} // namespace

template <class TWide>
TWide WideFromUtf8(std::string_view text)
{
    // The flag makes the sizing pass fail on malformed input, which then throws; TextFromUtf8 and
    // SecretTextFromUtf8 turn that exception into an empty optional.
    return WideFromUtf8With<TWide>(text, MB_ERR_INVALID_CHARS);
}

std::wstring WideFromUtf8Replacing(std::string_view text)
{
    return WideFromUtf8With<std::wstring>(text, 0);
}

std::size_t WideFromUtf8Replacing(std::string_view text, std::span<wchar_t> storage) noexcept
{
    // Checked before the narrowing to int: a larger size could turn negative, and -1 would mean
    // "read up to a NUL".
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return 0;
    }
    const int capacity = static_cast<int>(std::min<std::size_t>(storage.size(), INT_MAX));
    const int length = Utf8ToWide(text, 0, storage.data(), capacity);
    // A text too long for the storage makes the call return 0, though part of it may already have
    // been written. RegisterTemporaryFile then leaves the path unregistered rather than let a
    // truncated one be deleted.
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

template <class TUtf8>
TUtf8 Utf8FromWide(std::wstring_view text)
{
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int utf8Length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    // A failed sizing pass gives an empty string. One unit can need three bytes: U+20AC becomes E2
    // 82 AC.
    TUtf8 utf8(static_cast<std::size_t>(std::max(utf8Length, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), utf8Length, nullptr, nullptr);
    return utf8;
}

template <class TAnsi>
std::optional<TAnsi> AnsiFromWide(std::wstring_view text)
{
    if (text.empty()) {
        return TAnsi();
    }
    // Must start as FALSE: under a UTF-8 code page WideToAnsi passes no pointer on, so nothing
    // else sets it.
    BOOL replaced = FALSE;
    const int ansiLength = WideToAnsi(text, nullptr, 0, &replaced);
    // The sizing pass already reports replacements, so a text that cannot be held is refused
    // before any output is allocated, and the second pass need not ask again.
    if (ansiLength <= 0 || replaced) {
        return std::nullopt;
    }
    TAnsi ansi(static_cast<std::size_t>(ansiLength), '\0');
    WideToAnsi(text, ansi.data(), ansiLength, nullptr);
    return ansi;
}

std::string AnsiFromWideReplacing(std::wstring_view text)
{
    if (text.empty()) {
        return {};
    }
    const int ansiLength = WideToAnsi(text, nullptr, 0, nullptr);
    std::string ansi(static_cast<std::size_t>(std::max(ansiLength, 0)), '\0');
    WideToAnsi(text, ansi.data(), ansiLength, nullptr);
    return ansi;
}

// The template bodies are visible only here, so a further result type needs its own line below or
// its callers will not link.
template std::wstring WideFromUtf8(std::string_view);
template TSecretWideString WideFromUtf8(std::string_view);
template std::string Utf8FromWide(std::wstring_view);
template TSecretString Utf8FromWide(std::wstring_view);
template std::optional<std::string> AnsiFromWide(std::wstring_view);
template std::optional<TSecretString> AnsiFromWide(std::wstring_view);

} // namespace corvane::platform::win32
