// SPDX-License-Identifier: MIT
#include "SourceReader.h"

#include "AES.h"
#include "CorvaneError.h"
#include "SHA256.h"
#include "TextRules.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace corvane {
namespace {

constexpr std::size_t BlockSize = 16;
constexpr std::size_t NumbersPerGroup = 4;
constexpr std::size_t GroupsPerBlock = 4;
// "0255" is a byte, "00000000255" is not: a digit run is bounded before it
// is valued, so that a long one costs nothing and cannot overflow.
constexpr std::size_t MaxNumberDigits = 3;
// An upper bound of ten digits overflows nothing and is far beyond any
// count a file of MaxGeneratedSourceSize can hold.
constexpr std::size_t MaxBoundDigits = 10;

constexpr bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

constexpr bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

constexpr bool IsIdentifierStart(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

constexpr bool IsIdentifierByte(char c) noexcept
{
    return IsIdentifierStart(c) || IsDigit(c);
}

constexpr char LowerAscii(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// 1 for the first line; CR LF, CR and LF each end a line, as the generator
// writes either. Counted only for the one message that needs it.
std::size_t LineAt(std::string_view text, std::size_t at) noexcept
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
        }
    }
    return line;
}

// A byte as a message shows it: printable ASCII quoted, anything else by
// its value, so that the one-line message stays one line.
std::string ShownByte(char c)
{
    const auto value = static_cast<unsigned char>(c);
    if (value > 0x20 && value < 0x7F) {
        return std::string("\"") + c + '"';
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    return std::string("byte 0x") + digits[value >> 4] + digits[value & 0x0F];
}

std::string Quoted(std::string_view displayName)
{
    return "\"" + std::string(displayName) + "\"";
}

[[noreturn]] void RefuseAsForeign(std::string_view displayName, std::string_view what)
{
    throw TCorvaneError(Quoted(displayName) + " is not a file Corvane wrote: " + std::string(what));
}

[[noreturn]] void RefuseToOpen(std::string_view displayName, std::string_view what)
{
    throw TCorvaneError(Quoted(displayName) + " cannot be opened: " + std::string(what));
}

// The names looked for, and where each first stands in code followed by
// ":" (the offset just past the name), or npos.
constexpr std::array<std::string_view, 4> ConstantNames = {"SealHeader", "SealIV", "SealTag", "T"};
enum TConstant : std::size_t { SealHeader, SealIV, SealTag, T };
using TConstantPlaces = std::array<std::size_t, ConstantNames.size()>;

// One pass over the Pascal text. Comments ({ }, (* *), //) and strings are
// stepped over whole, so that a name in a remark is not taken for the
// declaration; an unclosed one runs to the end of the text.
TConstantPlaces FindConstants(std::string_view text)
{
    TConstantPlaces places;
    places.fill(std::string_view::npos);
    const std::size_t size = text.size();
    const auto skipTo = [&](std::size_t from, std::string_view closing) {
        const std::size_t end = text.find(closing, from);
        return end == std::string_view::npos ? size : end + closing.size();
    };
    std::size_t i = 0;
    while (i < size) {
        const char c = text[i];
        if (c == '{') {
            i = skipTo(i + 1, "}");
        } else if (c == '(' && i + 1 < size && text[i + 1] == '*') {
            i = skipTo(i + 2, "*)");
        } else if (c == '/' && i + 1 < size && text[i + 1] == '/') {
            while (i < size && text[i] != '\r' && text[i] != '\n') {
                ++i;
            }
        } else if (c == '\'') {
            // A string ends at its quote or its line; '' inside it reads as
            // two strings side by side, which skips the same bytes.
            ++i;
            while (i < size && text[i] != '\'' && text[i] != '\r' && text[i] != '\n') {
                ++i;
            }
            i += i < size && text[i] == '\'' ? 1 : 0;
        } else if (IsIdentifierByte(c)) {
            // A whole word: digits lead numbers such as 1e5 or 0T, which
            // are not names.
            const std::size_t start = i;
            while (i < size && IsIdentifierByte(text[i])) {
                ++i;
            }
            const std::string_view word = text.substr(start, i - start);
            for (std::size_t k = 0; k < ConstantNames.size(); ++k) {
                if (word == ConstantNames[k] && places[k] == std::string_view::npos) {
                    std::size_t next = i;
                    while (next < size && IsBlank(text[next])) {
                        ++next;
                    }
                    if (next < size && text[next] == ':') {
                        places[k] = i;
                    }
                }
            }
        } else {
            ++i;
        }
    }
    return places;
}

// Reads one typed constant from just past its name:
//   : array[0..N] of Byte = (n,...);
//   : array[0..N] of TAESState = (((n,n,n,n),(...),(...),(...)),...);
// blanks allowed between tokens, keywords in any letter case.
class TConstantReader {
public:
    TConstantReader(std::string_view text, std::size_t at, std::string_view name, std::string_view displayName)
        : FText(text), FAt(at), FName(name), FDisplayName(displayName)
    {
    }

    std::vector<std::uint8_t> Read()
    {
        const bool blocks = FName == ConstantNames[T];
        Expect(":");
        ExpectWord("array");
        Expect("[");
        if (ReadBound("lower bound") != 0) {
            RefuseHere("the lower bound of " + std::string(FName) + " is not 0");
        }
        Expect("..");
        const std::uint64_t bound = ReadBound("bound");
        Expect("]");
        ExpectWord("of");
        ExpectWord(blocks ? "TAESState" : "Byte");
        Expect("=");
        Expect("(");
        std::vector<std::uint8_t> bytes;
        // Sized by what the text can hold, never by the bound it states.
        bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
            (bound + 1) * (blocks ? BlockSize : 1), (FText.size() - FAt) / 2)));
        do {
            if (blocks) {
                ReadBlock(bytes);
            } else {
                bytes.push_back(ReadNumber());
            }
        } while (ExpectOneOf(',', ')') == ',');
        Expect(";");

        const std::uint64_t count = blocks ? bytes.size() / BlockSize : bytes.size();
        if (count != bound + 1) {
            Refuse(std::string(FName) + " holds " + std::to_string(count) + (blocks ? " blocks" : " numbers") +
                   ", not " + std::to_string(bound + 1));
        }
        return bytes;
    }

private:
    [[noreturn]] void Refuse(std::string_view what) const { RefuseAsForeign(FDisplayName, what); }

    [[noreturn]] void RefuseHere(std::string_view what) const
    {
        Refuse(std::string(what) + ", line " + std::to_string(LineAt(FText, FAt)));
    }

    [[noreturn]] void RefuseUnexpected(std::string_view expected) const
    {
        RefuseHere(std::string(FName) + " has " + ShownByte(FText[FAt]) + " where " + std::string(expected) +
                   " belongs");
    }

    // Steps over blanks to the next token; the end of the text inside a
    // declaration means the file was cut.
    void SkipBlanks()
    {
        while (FAt < FText.size() && IsBlank(FText[FAt])) {
            ++FAt;
        }
        if (FAt == FText.size()) {
            Refuse("the constant " + std::string(FName) + " is cut short");
        }
    }

    void Expect(std::string_view token)
    {
        SkipBlanks();
        for (std::size_t k = 0; k < token.size(); ++k, ++FAt) {
            if (FAt == FText.size()) {
                Refuse("the constant " + std::string(FName) + " is cut short");
            }
            if (FText[FAt] != token[k]) {
                RefuseUnexpected("\"" + std::string(token) + "\"");
            }
        }
    }

    char ExpectOneOf(char first, char second)
    {
        SkipBlanks();
        const char c = FText[FAt];
        if (c != first && c != second) {
            RefuseUnexpected(std::string("\"") + first + "\" or \"" + second + "\"");
        }
        ++FAt;
        return c;
    }

    void ExpectWord(std::string_view word)
    {
        SkipBlanks();
        const std::size_t start = FAt;
        for (const char w : word) {
            if (FAt == FText.size()) {
                Refuse("the constant " + std::string(FName) + " is cut short");
            }
            if (LowerAscii(FText[FAt]) != LowerAscii(w)) {
                RefuseUnexpected("\"" + std::string(word) + "\"");
            }
            ++FAt;
        }
        if (FAt < FText.size() && IsIdentifierByte(FText[FAt])) {
            FAt = start;
            RefuseUnexpected("\"" + std::string(word) + "\"");
        }
    }

    // `what` names the bound in messages.
    std::uint64_t ReadBound(std::string_view what)
    {
        SkipBlanks();
        const std::size_t start = FAt;
        std::uint64_t value = 0;
        while (FAt < FText.size() && IsDigit(FText[FAt])) {
            if (FAt - start == MaxBoundDigits) {
                RefuseHere("the " + std::string(what) + " of " + std::string(FName) + " has more than " +
                           std::to_string(MaxBoundDigits) + " digits");
            }
            value = value * 10 + static_cast<std::uint64_t>(FText[FAt] - '0');
            ++FAt;
        }
        if (FAt == start || (FAt < FText.size() && IsIdentifierByte(FText[FAt]))) {
            FAt = start;
            RefuseHere("the " + std::string(what) + " of " + std::string(FName) + " is not a number");
        }
        return value;
    }

    std::uint8_t ReadNumber()
    {
        SkipBlanks();
        if (!IsDigit(FText[FAt])) {
            RefuseUnexpected("a number");
        }
        const std::size_t start = FAt;
        unsigned value = 0;
        while (FAt < FText.size() && IsDigit(FText[FAt])) {
            if (FAt - start == MaxNumberDigits) {
                FAt = start;
                RefuseHere("a number of more than " + std::to_string(MaxNumberDigits) + " digits in " +
                           std::string(FName));
            }
            value = value * 10 + static_cast<unsigned>(FText[FAt] - '0');
            ++FAt;
        }
        if (value > 255) {
            FAt = start;
            RefuseHere("a number over 255 in " + std::string(FName));
        }
        return static_cast<std::uint8_t>(value);
    }

    // ((b0,b1,b2,b3),(b4,...),(b8,...),(b12,...)): the state's columns.
    void ReadBlock(std::vector<std::uint8_t>& bytes)
    {
        Expect("(");
        for (std::size_t group = 0; group < GroupsPerBlock; ++group) {
            if (group > 0) {
                Expect(",");
            }
            Expect("(");
            for (std::size_t number = 0; number < NumbersPerGroup; ++number) {
                if (number > 0) {
                    Expect(",");
                }
                bytes.push_back(ReadNumber());
            }
            Expect(")");
        }
        Expect(")");
    }

    std::string_view FText;
    std::size_t FAt;
    std::string_view FName;
    std::string_view FDisplayName;
};

std::vector<std::uint8_t> ReadConstant(std::string_view text, const TConstantPlaces& places, TConstant constant,
                                       std::string_view displayName)
{
    if (places[constant] == std::string_view::npos) {
        RefuseAsForeign(displayName, "no constant " + std::string(ConstantNames[constant]));
    }
    return TConstantReader(text, places[constant], ConstantNames[constant], displayName).Read();
}

template <std::size_t Size>
std::array<std::uint8_t, Size> FixedSize(const std::vector<std::uint8_t>& bytes, TConstant constant,
                                         std::string_view displayName)
{
    if (bytes.size() != Size) {
        RefuseAsForeign(displayName, std::string(ConstantNames[constant]) + " holds " +
                                         std::to_string(bytes.size()) + " numbers, not " + std::to_string(Size));
    }
    std::array<std::uint8_t, Size> fixed;
    std::copy(bytes.begin(), bytes.end(), fixed.begin());
    return fixed;
}

TSealedSource ReadSealedSource(std::string_view text, const TConstantPlaces& places, std::string_view displayName,
                               std::uint32_t maxIterations)
{
    TSealedSource source;
    source.header = ReadConstant(text, places, SealHeader, displayName);
    const std::vector<std::uint8_t> iv = ReadConstant(text, places, SealIV, displayName);
    const std::vector<std::uint8_t> tag = ReadConstant(text, places, SealTag, displayName);
    source.ciphertext = ReadConstant(text, places, T, displayName);

    // The version before the sizes: another version may size its IV and tag
    // otherwise. Any other header that is not version 1's is a damaged one,
    // which fails the tag as a wrong key does, as in the generated program.
    const std::optional<TSealedHeaderFields> fields = ReadSealedHeader(source.header);
    if (!fields && IsLaterSealedVersion(source.header)) {
        RefuseToOpen(displayName, "its sealed header is of a later version");
    }
    if (fields && fields->iterations > maxIterations) {
        RefuseToOpen(displayName, "its sealed header asks for " + std::to_string(fields->iterations) +
                                      " iterations; --open stops at " + std::to_string(maxIterations));
    }
    source.iv = FixedSize<std::tuple_size_v<TSealedIV>>(iv, SealIV, displayName);
    source.tag = FixedSize<std::tuple_size_v<TSealedTag>>(tag, SealTag, displayName);
    return source;
}

// AES-256-CBC decryption with the all-zero initial vector (NIST SP 800-38A,
// 6.2): P_i = CIPH^-1(C_i) xor C_(i-1).
std::string DecryptClassic(const std::vector<std::uint8_t>& ciphertext, std::string_view key)
{
    // The digest words, first byte most significant, are the cipher key's
    // words, as when the file was written.
    TAESExpandedKey expandedKey;
    AESExpandKey(expandedKey, SHA256Digest(key));
    std::string plaintext;
    plaintext.reserve(ciphertext.size());
    TAESState previous{};
    for (std::size_t offset = 0; offset + BlockSize <= ciphertext.size(); offset += BlockSize) {
        TAESState block;
        std::copy_n(ciphertext.begin() + static_cast<std::ptrdiff_t>(offset), BlockSize, block.begin());
        TAESState plain = block;
        AESDecryptBlock(plain, expandedKey);
        AESXorBlock(plain, previous);
        previous = block;
        plaintext.append(plain.begin(), plain.end());
    }
    // The last block was filled with zeros, and the generated program
    // drops every 0x00 at the end: so does this.
    const std::size_t kept = plaintext.find_last_not_of('\0');
    plaintext.resize(kept == std::string::npos ? 0 : kept + 1);
    return plaintext;
}

} // namespace

TGeneratedSource ReadGeneratedSource(std::string_view fileBytes, std::string_view displayName,
                                     std::uint32_t maxIterations)
{
    if (fileBytes.size() > MaxGeneratedSourceSize) {
        RefuseAsForeign(displayName, "it is larger than 1 GiB");
    }
    const TConstantPlaces places = FindConstants(fileBytes);
    // Any one of the sealed format's own constants makes the file sealed, so
    // that one whose header was lost is not read as a classic one.
    if (places[SealHeader] != std::string_view::npos || places[SealIV] != std::string_view::npos ||
        places[SealTag] != std::string_view::npos) {
        return ReadSealedSource(fileBytes, places, displayName, maxIterations);
    }
    return TClassicSource{ReadConstant(fileBytes, places, T, displayName)};
}

TOpenedSource OpenGeneratedSource(std::string_view fileBytes, std::string_view keyBytes,
                                  std::string_view displayName, std::uint32_t maxIterations)
{
    const TGeneratedSource source = ReadGeneratedSource(fileBytes, displayName, maxIterations);
    const std::string_view key = TrimControlBytes(keyBytes);
    TOpenedSource opened;
    if (const auto* classic = std::get_if<TClassicSource>(&source)) {
        opened.message = DecryptClassic(classic->ciphertext, key);
        return opened;
    }
    const auto& sealed = std::get<TSealedSource>(source);
    opened.format = TSourceFormat::Sealed;
    const std::vector<std::uint8_t> keyVector(key.begin(), key.end());
    TSealedOpening opening = OpenSealed(keyVector, sealed.header, sealed.iv, sealed.tag, sealed.ciphertext);
    opened.keyMatched = opening.status == TSealedStatus::Opened && opening.content;
    if (opened.keyMatched) {
        opened.kind = opening.content->kind;
        opened.message.assign(opening.content->payload.begin(), opening.content->payload.end());
    }
    return opened;
}

} // namespace corvane
