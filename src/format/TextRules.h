// SPDX-License-Identifier: MIT
// The byte-level text rules of every format and the generator. Texts are
// byte strings, in the system's 8-bit encoding or in UTF-8 as the format
// says; lengths count bytes.
#pragma once

#include "BlankOrControl.h"
#include "Secret.h"
#include "TextSink.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The bytes trimmed from the ends of texts: 0x00..0x20, the blank-or-control
// rule of the system's own texts applied to bytes.
constexpr bool IsControlOrBlank(char c) noexcept
{
    return platform::IsBlankOrControl(static_cast<unsigned char>(c));
}

// The one ASCII case fold: 'A'..'Z' to 'a'..'z', every other byte as it is.
constexpr char LowerCaseAscii(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The ASCII bytes that may begin a Pascal identifier, and those that may
// follow.
constexpr bool IsIdentifierStart(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr bool IsIdentifierByte(char c) noexcept
{
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

// Whether the texts are equal with the ASCII letters compared without case.
bool EqualIgnoringCase(std::string_view a, std::string_view b) noexcept;

// Drops leading and trailing bytes 0x00..0x20; bytes above 0x7F stay.
std::string_view TrimControlBytes(std::string_view text) noexcept;

// Whether the bytes are well-formed UTF-8 (RFC 3629): no overlong forms,
// no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) noexcept;

// The text without a leading UTF-8 byte-order mark, which editors add.
std::string_view WithoutByteOrderMark(std::string_view text) noexcept;

// A text that names its encoding with a byte-order mark, in UTF-8 without
// the mark: UTF-8 as it stands, UTF-16 (little- or big-endian, as Windows
// PowerShell and Notepad write it) decoded. Nothing without a mark.
// Throws TCorvaneError "The <what> is not valid UTF-16 text" for half a
// character or a lone surrogate.
std::optional<platform::TSecretString> TextAfterByteOrderMark(std::string_view bytes, std::string_view what);

// The text as a line list gives it back: a line ends at CR, LF or CR LF, the
// first NUL ends the text, and every line, the last one too, is followed by
// CR LF. The empty text (or one starting with NUL) stays empty.
std::string NormalizeLineEnds(std::string_view text);

// NormalizeLineEnds for a text handed over in pieces: Put() passes each
// piece on to the sink as soon as it can, Finish() ends the text.
class TLineEndNormalizer {
public:
    explicit TLineEndNormalizer(TTextSink& sink) noexcept : FSink(sink) {}
    void Put(std::string_view piece);
    // A piece already in the output's form (no NUL, every CR followed by
    // LF, no other LF) that does not begin with LF: passed on as it is,
    // without a look at its bytes.
    void PutNormalized(std::string_view piece);
    void Finish();

private:
    TTextSink& FSink;
    bool FAfterCr = false;  // the last byte was a CR, whose line end is out
    bool FLineOpen = false; // bytes of an unfinished line are out
    bool FEnded = false;    // a NUL has ended the text
};

// The text cut before every non-overlapping match of pattern, found left to
// right with the ASCII letters compared without case; the matches
// themselves are left out. n matches give n + 1 pieces.
std::vector<std::string_view> SplitIgnoringCase(std::string_view text, std::string_view pattern);

// Whether name is a keyword of Free Pascal in one of the modes the
// templates take, or reserved in Delphi (any letter case).
bool IsPascalKeyword(std::string_view name) noexcept;

// Whether name cannot be a field of a record in the units' mode, or cannot
// follow "S." in every mode: the keywords and the words read otherwise
// there.
bool IsReservedFieldName(std::string_view name) noexcept;

// Whether name can stand as a program or unit name in Pascal: an ASCII
// letter or "_" first, then letters, digits and "_", and no keyword.
enum class TPascalName { Identifier, NotAnIdentifier, ReservedWord };
TPascalName ClassifyPascalName(std::string_view name) noexcept;

} // namespace corvane
