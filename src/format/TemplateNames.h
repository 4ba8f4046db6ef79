// SPDX-License-Identifier: MIT
// What a template's Pascal text names, as far as the program or unit name
// put at "$NOMBREPROGRAMA$" can clash with it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// Why Free Pascal would refuse a program or unit of that name, or a program
// that uses the unit as the template means it to be used.
enum class TNameClashKind {
    // An identifier the template takes from another unit (System's Byte,
    // Length or True, BaseUnix's): the unit's own name hides it.
    UsedIdentifier,
    // One the unit's interface declares: a program that uses the unit
    // finds the unit's name there instead.
    InterfaceIdentifier,
    // An identifier the template builds around the name (its record type
    // T$NOMBREPROGRAMA$) that is then one it declares, uses or a keyword.
    MadeIdentifier,
    // A unit the compiler loads by itself: System always, ObjPas in the
    // modes objfpc and delphi (found as a file of the name, too).
    CompilerUnit,
};

struct TNameClash {
    TNameClashKind kind;
    std::string identifier; // as the template spells it (MadeIdentifier: as built)
    std::string pattern;    // MadeIdentifier: the template's identifier around the placeholder
};

// The clash of name, an ASCII Pascal identifier that is no keyword, with the
// template text, whose placeholders declare filled (the format's
// constants); nothing when Free Pascal takes it. Code in {$IFNDEF FPC}
// branches, which only Delphi compiles, is left out; both branches of
// every other condition count.
std::optional<TNameClash> FindNameClash(std::string_view templateText, std::string_view name,
                                        std::span<const std::string_view> filled);

} // namespace corvane
