// SPDX-License-Identifier: MIT
// The one conversion between UTF-8 and UTF-16 for all Windows code, the
// window's included. Paths and texts are UTF-8 strings inside the program
// and UTF-16 at the system, which is called through its "W" functions only;
// texts of the classic format are encrypted in the ANSI code page.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane::platform::win32 {

// The text in UTF-16. Throws TFileError when it is no valid UTF-8.
template <class TWide = std::wstring>
TWide WideFromUtf8(std::string_view text);

// The text in UTF-16, what is no valid UTF-8 as U+FFFD: for messages,
// which must show whatever they hold.
std::wstring WideFromUtf8Replacing(std::string_view text);

// WideFromUtf8Replacing into fixed storage, without allocating, for what
// the console's control handler reads; the number of UTF-16 units
// written, 0 when they do not all fit.
std::size_t WideFromUtf8Replacing(std::string_view text, std::span<wchar_t> storage) noexcept;

// The text in UTF-8 (a lone surrogate, which no valid text holds, as U+FFFD).
template <class TUtf8 = std::string>
TUtf8 Utf8FromWide(std::wstring_view text);

// The text in the ANSI code page; nothing when a character has no form
// there: a best-fit neighbour would encrypt, or name, something else.
template <class TAnsi = std::string>
std::optional<TAnsi> AnsiFromWide(std::wstring_view text);

// The text in the ANSI code page for a reader only, as the system's other
// programs write to files and pipes: a character without a form there as
// the code page's default character ("?"), never a best-fit neighbour.
std::string AnsiFromWideReplacing(std::wstring_view text);

} // namespace corvane::platform::win32
