// SPDX-License-Identifier: MIT
// Every output format, in one table, and a generated file read back by the
// format whose constants it declares.
#pragma once

#include "Format.h"
#include "PascalReader.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace corvane {

// The formats, the most specific first: a file is read by the first whose
// own constants it declares, or else by the one that names none.
std::span<const TFormat* const> Formats() noexcept;

// A generated file's constants, read and checked by its format; the text
// and its constants held for the declaration, which reads them again.
struct TReadSource {
    std::unique_ptr<const TSourceText> text;
    std::unique_ptr<const TPascalConstants> constants;
    const TFormat* format = nullptr;
    std::unique_ptr<TReadDeclaration> declaration;
};

// Finds the constants in the file's Pascal text (outside comments and
// strings) and has the format they belong to read them. Linear in the
// file's size. Throws TCorvaneError naming displayName, e.g.
// "\"Demo.pas\" is not a file Corvane wrote: no constant T".
TReadSource ReadGeneratedSource(std::unique_ptr<const TSourceText> text, std::string_view displayName,
                                std::uint32_t maxIterations);
// The same for bytes in memory, which stay referenced.
TReadSource ReadGeneratedSource(std::string_view fileBytes, std::string_view displayName, std::uint32_t maxIterations);

} // namespace corvane
