// SPDX-License-Identifier: MIT
#include "TextRules.h"

#include "CorvaneError.h"

#include <algorithm>
#include <span>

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
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerCaseAscii(x) == LowerCaseAscii(y); });
}

std::string_view TrimControlBytes(std::string_view text) noexcept
{
    const auto first = std::find_if_not(text.begin(), text.end(), IsControlOrBlank);
    const auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), IsControlOrBlank);
    return {first, last.base()};
}

bool IsValidUtf8(std::string_view text) noexcept
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // RFC 3629, 4: the second byte's range depends on the first.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (text.size() - i < length) {
            return false;
        }
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

std::string_view WithoutByteOrderMark(std::string_view text) noexcept
{
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

std::optional<platform::TSecretString> TextAfterByteOrderMark(std::string_view bytes, std::string_view what)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return platform::TSecretString(bytes.substr(3));
    }
    const bool little = bytes.starts_with("\xFF\xFE");
    if (!little && !bytes.starts_with("\xFE\xFF")) {
        return std::nullopt;
    }
    bytes.remove_prefix(2);
    const auto refuse = [&] { return TCorvaneError("The " + std::string(what) + " is not valid UTF-16 text"); };
    if (bytes.size() % 2 != 0) {
        throw refuse();
    }
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        return little ? char32_t(first | second << 8) : char32_t(first << 8 | second);
    };
    // RFC 2781, 2.2: a high surrogate and a low one make one code point.
    platform::TSecretString utf8;
    utf8.reserve(bytes.size() / 2 * 3);
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = unit(i);
        if (c >= 0xDC00 && c <= 0xDFFF) {
            throw refuse();
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            const char32_t low = i + 1 < units ? unit(i + 1) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                throw refuse();
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        // RFC 3629, 3.
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | c >> 18);
            utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::string NormalizeLineEnds(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 16 + 2);
    TStringSink sink(result);
    TLineEndNormalizer normalizer(sink);
    normalizer.Put(text);
    normalizer.Finish();
    return result;
}

void TLineEndNormalizer::Put(std::string_view piece)
{
    while (!FEnded && !piece.empty()) {
        if (FAfterCr && piece.front() == '\n') {
            piece.remove_prefix(1); // CR LF is one line end
        }
        FAfterCr = false;
        const std::size_t end = std::min(piece.find_first_of(std::string_view("\r\n\0", 3)), piece.size());
        if (end > 0) {
            FSink.Append(piece.substr(0, end));
            FLineOpen = true;
        }
        if (end == piece.size()) {
            return;
        }
        if (piece[end] == '\0') {
            FEnded = true;
            return;
        }
        FSink.Append("\r\n");
        FLineOpen = false;
        FAfterCr = piece[end] == '\r';
        piece.remove_prefix(end + 1);
    }
}

void TLineEndNormalizer::PutNormalized(std::string_view piece)
{
    if (FEnded || piece.empty()) {
        return;
    }
    FSink.Append(piece);
    FAfterCr = false;
    FLineOpen = !piece.ends_with("\r\n");
}

void TLineEndNormalizer::Finish()
{
    if (FLineOpen) {
        FSink.Append("\r\n");
        FLineOpen = false;
    }
}

std::vector<std::string_view> SplitIgnoringCase(std::string_view text, std::string_view pattern)
{
    std::vector<std::string_view> pieces;
    if (pattern.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    const std::string foldedText = LowerCaseCopy(text);
    const std::string foldedPattern = LowerCaseCopy(pattern);
    std::size_t from = 0;
    for (std::size_t match = foldedText.find(foldedPattern); match != std::string::npos;
         match = foldedText.find(foldedPattern, from)) {
        pieces.push_back(text.substr(from, match - from));
        from = match + pattern.size();
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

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
