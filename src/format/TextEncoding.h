// SPDX-License-Identifier: MIT
// How the bytes of a text name their encoding: UTF-8 checked, byte-order
// marks read, UTF-16 decoded to UTF-8.
#pragma once

#include "CorvaneError.h"
#include "Secret.h"

#include <optional>
#include <string_view>

namespace corvane {

// Whether the bytes are well-formed UTF-8 (RFC 3629): no overlong forms,
// no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) noexcept;

// How much of the text ends in whole UTF-8 characters: a sequence its last
// lead byte starts and the text cuts short is left out, so that a text cut
// there and checked or shown piece by piece is cut between characters.
std::size_t WholeUtf8Characters(std::string_view text) noexcept;

// The text without a leading UTF-8 byte-order mark, which editors add.
std::string_view WithoutByteOrderMark(std::string_view text) noexcept;

// A text that names its encoding with a byte-order mark, in UTF-8 without
// the mark: UTF-8 as it stands, UTF-16 (little- or big-endian, as Windows
// PowerShell and Notepad write it) decoded. Nothing without a mark.
// Throws notUtf16 for half a character or a lone surrogate.
std::optional<platform::TSecretString> TextAfterByteOrderMark(std::string_view bytes, const TCorvaneError& notUtf16);

} // namespace corvane
