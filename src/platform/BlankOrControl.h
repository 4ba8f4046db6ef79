// SPDX-License-Identifier: MIT
// The characters the system's texts are trimmed of at their ends, whether
// they come as bytes (POSIX) or as UTF-16 (Windows).
#pragma once

namespace corvane::platform {

// U+0000..U+0020: blanks, line ends and the other control characters;
// above it nothing is blank, non-breaking spaces and bytes of UTF-8
// sequences included.
constexpr bool IsBlankOrControl(char32_t c) noexcept
{
    return c <= 0x20;
}

} // namespace corvane::platform
