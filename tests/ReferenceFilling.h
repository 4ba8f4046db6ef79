// SPDX-License-Identifier: MIT
// Template filling done the plain way, on whole texts: each replacement on
// the joined text, which is then split into CR LF lines again. The streamed
// filling must give the same bytes for every template and name.
#pragma once

#include <algorithm>
#include <regex>
#include <string>
#include <string_view>

namespace corvane::test {

// The text split into lines at CR, LF and CR LF, up to its first NUL, and
// joined again with CR LF after every line.
inline std::string ReferenceNormalizeLineEnds(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", i), text.size());
        result.append(text, i, end - i);
        result += "\r\n";
        i = end;
        if (i < text.size()) {
            // CR LF is one line end; LF CR is two.
            i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        }
    }
    return result;
}

// Every non-overlapping match of pattern, ASCII letters compared without
// case, replaced; the replacement is never searched. Matched by a regular
// expression, not by a search loop like the product's, so that the two do
// not share a mistake. The pattern is taken literally.
inline std::string ReferenceReplaceAllIgnoringCase(std::string_view text, std::string_view pattern,
                                                   std::string_view replacement)
{
    std::string literal;
    for (const char c : pattern) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            literal += '\\';
        }
        literal += c;
    }
    // icase folds by the global locale, the classic one in the tests, which
    // knows the ASCII letters only.
    const std::regex expression(literal, std::regex::ECMAScript | std::regex::icase);
    const std::string subject(text);
    std::string result;
    std::size_t from = 0;
    for (auto match = std::sregex_iterator(subject.begin(), subject.end(), expression); match != std::sregex_iterator();
         ++match) {
        result.append(subject, from, static_cast<std::size_t>(match->position()) - from);
        result += replacement; // as it is: no "$&" or "$1" substituted
        from = static_cast<std::size_t>(match->position() + match->length());
    }
    result.append(subject, from);
    return result;
}

// The declaration (lines separated by bare CR) and the base name put into
// the template as whole texts.
inline std::string ReferenceFilledTemplate(std::string_view templateText, std::string_view declaration,
                                           std::string_view baseName)
{
    std::string text = ReferenceNormalizeLineEnds(templateText);
    text = ReferenceNormalizeLineEnds(ReferenceReplaceAllIgnoringCase(text, "$MENSAJECIFRADO$", declaration));
    return ReferenceNormalizeLineEnds(ReferenceReplaceAllIgnoringCase(text, "$NOMBREPROGRAMA$", baseName));
}

} // namespace corvane::test
