// SPDX-License-Identifier: MIT
// The template and its filling with the declaration and the program name.
#pragma once

#include "TextSink.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Writes the ciphertext declaration to a sink with the given line break;
// called once for every declaration placeholder.
using TDeclarationWriter = std::function<void(TTextSink& sink, std::string_view lineBreak)>;

// Where a program finds its template: its own path with the extension ".dat".
std::string TemplatePathFor(std::string_view executablePath);

// A template ready to be filled: its text with CR LF line ends (up to its
// first NUL), cut at every "$MENSAJECIFRADO$" and, between those, at every
// "$NOMBREPROGRAMA$", both matched in any ASCII letter case.
class TTemplate {
public:
    explicit TTemplate(std::string_view text);
    // Throws TCorvaneError "Cannot open file \"<path>\". <reason>".
    static TTemplate Read(const std::string& path);

    // The text with the declaration at every declaration placeholder and
    // baseName at every name placeholder, as whole-text replacement would
    // give it, each replacement followed by a new split into CR LF lines.
    void WriteFilled(std::string_view baseName, const TDeclarationWriter& declaration, TTextSink& sink) const;

    // What a filled copy will hold: nothing at all, the declaration, the name.
    bool Empty() const noexcept { return FText.empty(); }
    bool HasDeclarationPlaceholder() const noexcept { return FPieces.size() > 1; }
    bool HasNamePlaceholder() const noexcept;

private:
    std::string FText;
    // Per stretch between declaration placeholders, its pieces between name
    // placeholders; all of them views of FText.
    std::vector<std::vector<std::string_view>> FPieces;
};

} // namespace corvane
