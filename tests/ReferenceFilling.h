// SPDX-License-Identifier: MIT
// Template filling done the plain way, on whole texts: each replacement on
// the joined text, which is then split into CR LF lines again. The streamed
// filling must give the same bytes for every template and name.
#pragma once

#include <algorithm>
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
// case, replaced; the replacement is never searched.
inline std::string ReferenceReplaceAllIgnoringCase(std::string_view text, std::string_view pattern,
                                                   std::string_view replacement)
{
    const auto upper = [](std::string_view s) {
        std::string u(s);
        for (char& c : u) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return u;
    };
    const std::string upperText = upper(text);
    const std::string upperPattern = upper(pattern);
    std::string result;
    std::size_t from = 0;
    for (std::size_t match = upperText.find(upperPattern); match != std::string::npos;
         match = upperText.find(upperPattern, from)) {
        result.append(text, from, match - from);
        result += replacement;
        from = match + pattern.size();
    }
    result.append(text, from);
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
