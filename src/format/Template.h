// SPDX-License-Identifier: MIT
// The template and its filling with a format's declaration and the program
// name.
#pragma once

#include "Format.h"
#include "TemplateNames.h"
#include "TextSink.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Writes the declaration to a sink with the given line break; called once
// for every declaration placeholder.
using TDeclarationWriter = std::function<void(TTextSink& sink, TLineBreak lineBreak)>;
// Writes what replaces the format's extra placeholder number `index`.
using TExtraWriter = std::function<void(std::size_t index, TTextSink& sink, TLineBreak lineBreak)>;

// Where a program finds a template shipped beside it: the file named
// templateName in the program's folder, or with no name given, the
// program's own path with the extension ".dat".
std::string TemplatePathFor(std::string_view executablePath, std::string_view templateName = {});

// The program name's placeholder, matched in any ASCII letter case.
inline constexpr std::string_view NamePlaceholder = "$NOMBREPROGRAMA$";

// A template ready to be filled: its text with CR LF line ends (up to its
// first NUL), cut at every placeholder of its format's declaration, then at
// every extra placeholder a format takes (in the order given) and, between
// those, at every name placeholder, all matched in any ASCII letter case.
// Copies and moves fill as the original does.
class TTemplate {
public:
    explicit TTemplate(std::string_view text, std::span<const std::string_view> extraPlaceholders = {});

    // The text with the declaration at every declaration placeholder and
    // baseName at every name placeholder, as whole-text replacement would
    // give it, each replacement followed by a new split into CR LF lines.
    void WriteFilled(std::string_view baseName, const TDeclarationWriter& declaration, TTextSink& sink,
                     const TExtraWriter& extras = {}) const;

    // What a filled copy will hold: nothing at all, the declaration, the name.
    bool Empty() const noexcept { return FText.empty(); }
    bool HasDeclarationPlaceholder() const noexcept { return Has(TSlot::Declaration); }
    bool HasNamePlaceholder() const noexcept { return Has(TSlot::Name); }
    // Why Free Pascal would refuse the program or unit of the name (an
    // ASCII identifier, no keyword) filled in by the format given.
    std::optional<TNameClash> NameClash(std::string_view name, const TFormat& format) const
    {
        return FindNameClash(FText, name, format.Constants());
    }
    // Whether extra placeholder number index is there.
    bool HasExtraPlaceholder(std::size_t index) const noexcept;

    // The format whose placeholder the template holds; nothing when it
    // holds none. When it holds several formats' placeholders (refused),
    // the first two found in the table's order.
    const TFormat* Format() const noexcept { return FFormat; }
    const TFormat* SecondFormat() const noexcept { return FSecondFormat; }
    // Its format's placeholder is there more than once, which that format
    // does not take (refused).
    bool RepeatsPlaceholder() const noexcept { return FRepeats; }

private:
    std::string FText;
    const TFormat* FFormat = nullptr;
    const TFormat* FSecondFormat = nullptr;
    bool FRepeats = false;
    // What the filled text is made of, in order: stretches of FText, kept as
    // offsets so that the template stays right when it is moved or copied
    // (a short FText moves its bytes with it), and the placeholders between.
    enum class TSlot { Text, Declaration, Name, Extra };
    struct TItem {
        TSlot slot;
        std::size_t offset = 0; // Text: the stretch; Extra: the placeholder's index
        std::size_t size = 0;
    };
    bool Has(TSlot slot) const noexcept;
    std::vector<TItem> FItems;
};

} // namespace corvane
