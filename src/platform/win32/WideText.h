// SPDX-License-Identifier: MIT
// The one conversion between UTF-8 and UTF-16 for all Windows code, the
// window's included. Paths and texts are UTF-8 strings inside the program
// and UTF-16 at the system, which is called through its "W" functions only;
// texts of the classic format are encrypted in the ANSI code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform::win32 {

// The text in UTF-16. Throws TFileError when it is no valid UTF-8.
std::wstring WideFromUtf8(std::string_view text);

// The text in UTF-8 (a lone surrogate, which no valid text holds, as U+FFFD).
std::string Utf8FromWide(std::wstring_view text);

// The text in the ANSI code page; nothing when a character has no form
// there: a best-fit neighbour would encrypt, or name, something else.
std::optional<std::string> AnsiFromWide(std::wstring_view text);

// The path in UTF-16 as the file functions take it: in the "\\?\" form
// when the full path is too long for the classic limit.
std::wstring SystemPath(std::string_view utf8Path);

// Throws TFileError with the system's text for a GetLastError() code.
[[noreturn]] void ThrowFileError(unsigned long code);

} // namespace corvane::platform::win32
