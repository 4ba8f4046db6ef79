// SPDX-License-Identifier: MIT
// Paths and texts are 8-bit strings in the ANSI code page; the system is
// called through its UTF-16 ("W") functions. Shared by this folder only.
#pragma once

#include <string>
#include <string_view>

namespace corvane::platform::win32 {

// The text in UTF-16. Throws TFileError when it is no valid text in the ANSI
// code page (a lead byte without its trail byte, say).
std::wstring WideFromAnsi(std::string_view text);

// The text in the ANSI code page. Throws TFileError when a character has no
// form there: a best-fit substitute could name another file.
std::string AnsiFromWide(std::wstring_view text);

// Throws TFileError with the system's text for a GetLastError() code.
[[noreturn]] void ThrowFileError(unsigned long code);

} // namespace corvane::platform::win32
