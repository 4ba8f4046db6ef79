// SPDX-License-Identifier: MIT
// Which names Pascal takes: identifiers, keywords and the words reserved in
// the places the templates put a name.
#pragma once

#include <string_view>

namespace corvane {

// The ASCII bytes that may begin a Pascal identifier, and those that may
// follow.
constexpr bool IsIdentifierStart(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr bool IsIdentifierByte(char c) noexcept
{
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

// Whether name is a keyword of Free Pascal in one of the modes the
// templates take, or reserved in Delphi (any letter case).
bool IsPascalKeyword(std::string_view name) noexcept;

// Whether name cannot be a field of a record in the units' mode, or cannot
// follow "S." in every mode: the keywords and the words read otherwise
// there.
bool IsReservedFieldName(std::string_view name) noexcept;

// Whether name can stand as a program or unit name in Pascal: an ASCII
// letter or "_" first, then letters, digits and "_", and no keyword.
enum class TPascalName { Identifier, NotAnIdentifier, ReservedWord };
TPascalName ClassifyPascalName(std::string_view name) noexcept;

} // namespace corvane
