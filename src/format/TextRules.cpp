// SPDX-License-Identifier: MIT
#include "TextRules.h"

#include <algorithm>

namespace corvane {
namespace {

// Only the ASCII letters change, so the copy keeps the text's length and a
// match in the copy is a match at the same offset in the text.
std::string LowerCaseCopy(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerCaseAscii);
    return lower;
}

} // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    // The size test has to come first: std::equal reads as many bytes of b as a holds, so a
    // shorter b would be read past its end.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerCaseAscii(x) == LowerCaseAscii(y); });
}

std::string_view TrimControlBytes(std::string_view text) noexcept
{
    const auto first = std::find_if_not(text.begin(), text.end(), IsControlOrBlank);
    // The backward search stops at first. In a text of blanks alone, first is the end, the reverse
    // range is empty and last.base() is the end too, which gives an empty view.
    const auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), IsControlOrBlank);
    return {first, last.base()};
}

std::vector<std::string_view> SplitIgnoringCase(std::string_view text, std::string_view pattern)
{
    std::vector<std::string_view> pieces;
    // An empty pattern would match at from without moving it on, and the loop below would not end.
    if (pattern.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    const std::string foldedText = LowerCaseCopy(text);
    const std::string foldedPattern = LowerCaseCopy(pattern);
    std::size_t from = 0;
    for (std::size_t match = foldedText.find(foldedPattern); match != std::string::npos;
         match = foldedText.find(foldedPattern, from)) {
        // The search runs in the folded copy but the pieces are views into text, which must
        // outlive them; TTemplate computes offsets from their addresses. "x$A$$a$y" cut at "$a$"
        // gives "x", an empty piece and "y".
        pieces.push_back(text.substr(from, match - from));
        from = match + pattern.size();
    }
    // Without a match this is the whole text, so a single piece means that the pattern is absent,
    // which TTemplate tests for.
    pieces.push_back(text.substr(from));
    return pieces;
}

} // namespace corvane
