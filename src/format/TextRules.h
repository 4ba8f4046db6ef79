// SPDX-License-Identifier: MIT
// The byte-level text rules of every format and the generator: trimming and
// the ASCII case fold. Texts are byte strings, in the system's 8-bit encoding
// or in UTF-8 as the format says; lengths count bytes.
#pragma once

#include "BlankOrControl.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The bytes trimmed from the ends of texts: 0x00..0x20, the blank-or-control
// rule of the system's own texts applied to bytes.
constexpr bool IsControlOrBlank(char c) noexcept
{
    return platform::IsBlankOrControl(static_cast<unsigned char>(c));
}

// The one ASCII case fold: 'A'..'Z' to 'a'..'z', every other byte as it is.
constexpr char LowerCaseAscii(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the texts are equal with the ASCII letters compared without case.
bool EqualIgnoringCase(std::string_view a, std::string_view b) noexcept;

// Drops leading and trailing bytes 0x00..0x20; bytes above 0x7F stay.
std::string_view TrimControlBytes(std::string_view text) noexcept;

// The text cut before every non-overlapping match of pattern, found left to
// right with the ASCII letters compared without case; the matches
// themselves are left out. n matches give n + 1 pieces.
std::vector<std::string_view> SplitIgnoringCase(std::string_view text, std::string_view pattern);

} // namespace corvane
