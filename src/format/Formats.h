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

// The formats. A file is read by the one format that identifies it by its
// own constants (no two ever do), or else by the fallback format, which
// names no constants of its own and is also the format of a template
// holding no format's placeholder.
std::span<const TFormat* const> Formats() noexcept;
const TFormat& FallbackFormat() noexcept;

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
// file's size. Throws TCorvaneError of kind NotOurs or Unopenable naming
// displayName, with the reader's reason (no constant T, say).
TReadSource ReadGeneratedSource(std::unique_ptr<const TSourceText> text, std::string_view displayName,
                                std::uint32_t maxIterations);
// The same for bytes in memory, which stay referenced.
TReadSource ReadGeneratedSource(std::string_view fileBytes, std::string_view displayName, std::uint32_t maxIterations);

} // namespace corvane
