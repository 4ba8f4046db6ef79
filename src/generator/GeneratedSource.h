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

// Which declaration a template takes: the classic one at
// "$MENSAJECIFRADO$", the sealed one at "$MENSAJESELLADO$", none, or (to
// be refused) both, or the sealed one more than once (its constants would
// be declared twice).
enum class TTemplateFormat { NoDeclaration, Classic, Sealed, Both, SealedTwice };

// A template ready to be filled: its text with CR LF line ends (up to its
// first NUL), cut at every declaration placeholder ("$MENSAJECIFRADO$", or
// "$MENSAJESELLADO$" where that one alone is there) and, between those, at
// every "$NOMBREPROGRAMA$", all matched in any ASCII letter case. Copies
// and moves fill as the original does.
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
    TTemplateFormat Format() const noexcept { return FFormat; }
    bool HasNamePlaceholder() const noexcept;

private:
    std::string FText;
    TTemplateFormat FFormat = TTemplateFormat::NoDeclaration;
    // A stretch of FText, kept as offsets so that the template stays right
    // when it is moved or copied (a short FText moves its bytes with it).
    struct TPiece {
        std::size_t offset;
        std::size_t size;
    };
    // Per stretch between declaration placeholders, its pieces between name
    // placeholders.
    std::vector<std::vector<TPiece>> FPieces;
};

} // namespace corvane
