// SPDX-License-Identifier: MIT
#include "PascalNames.h"

#include "TextRules.h"

#include <algorithm>
#include <span>

namespace corvane {

namespace {

// The keywords of Free Pascal in the modes the templates are compiled in
// (fpc, objfpc, delphi, delphiunicode, tp and macpas; compiler/tokens.pas
// gives each word's modes) and Delphi's reserved words. None can name a
// program, a unit or a record field, nor follow "uses" in every mode.
// clang-format off
constexpr std::string_view Keywords[] = {
    "and", "array", "as", "asm", "begin", "bitpacked", "case", "class", "const", "constructor", "cppclass",
    "destructor", "dispinterface", "div", "do", "downto", "else", "end", "except", "exports", "file",
    "finalization", "finally", "for", "function", "goto", "if", "implementation", "in", "inherited",
    "initialization", "inline", "interface", "is", "label", "library", "mod", "nil", "not", "object", "of", "on",
    "operator", "or", "otherwise", "out", "packed", "procedure", "program", "property", "raise", "record",
    "repeat", "resourcestring", "return", "set", "shl", "shr", "string", "then", "threadvar", "to", "try",
    "type", "unit", "univ", "until", "uses", "var", "while", "with", "xor",
};
// Words that only some places read as their own: a record of the units'
// mode (delphi, with advanced records) takes the visibility sections, and
// "record helper" when the word comes first; fpc, objfpc, tp and macpas
// read "S.specialize" as the start of a specialisation. Delphi treats "at"
// and "automated" (with "on") as reserved, and the Free Pascal reference
// lists "absolute", "reintroduce" and "self" among its reserved words.
constexpr std::string_view FieldWords[] = {
    "absolute", "at", "automated", "helper", "private", "protected", "public", "published", "reintroduce",
    "self", "specialize", "strict",
};
// clang-format on

bool IsOneOf(std::string_view name, std::span<const std::string_view> words) noexcept
{
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return EqualIgnoringCase(name, word); });
}

} // namespace

bool IsPascalKeyword(std::string_view name) noexcept
{
    return IsOneOf(name, Keywords);
}

bool IsReservedFieldName(std::string_view name) noexcept
{
    return IsOneOf(name, Keywords) || IsOneOf(name, FieldWords);
}

TPascalName ClassifyPascalName(std::string_view name) noexcept
{
    // Free Pascal takes ASCII identifiers only, whatever the code page.
    if (name.empty() || !IsIdentifierStart(name.front()) || !std::all_of(name.begin(), name.end(), IsIdentifierByte)) {
        return TPascalName::NotAnIdentifier;
    }
    return IsPascalKeyword(name) ? TPascalName::ReservedWord : TPascalName::Identifier;
}

} // namespace corvane
