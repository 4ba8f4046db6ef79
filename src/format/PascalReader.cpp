// SPDX-License-Identifier: MIT
#include "PascalReader.h"

#include "CorvaneError.h"
#include "PascalConstants.h"
#include "PascalNames.h"
#include "TextRules.h"

#include <algorithm>
#include <stdexcept>

namespace corvane {
namespace {

using pascal_layout::BlockSize;
using pascal_layout::GroupsPerBlock;
using pascal_layout::NumbersPerGroup;

// "0255" is a byte, "00000000255" is not: a digit run is bounded before it
// is valued, so that a long one costs nothing and cannot overflow.
constexpr std::size_t MaxNumberDigits = 3;
// An upper bound of ten digits overflows nothing and is far beyond any
// count a generated file can hold.
constexpr std::size_t MaxBoundDigits = 10;

constexpr bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

constexpr bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The text seen through a window of it, refilled where it is read: the
// readers go forward, and step back only a few bytes.
class TCursor {
public:
    explicit TCursor(const TSourceText& text)
        : FText(text), FSize(text.Size()), FBuffer(std::max<std::size_t>(1, text.PieceSize()))
    {}

    std::uint64_t Size() const noexcept { return FSize; }

    // at < Size().
    char operator[](std::uint64_t at)
    {
        if (at - FStart >= FHeld) {
            Load(at);
        }
        return FBuffer[static_cast<std::size_t>(at - FStart)];
    }

    // Up to count bytes from at (fewer at the end of the text, or where the
    // window is smaller), straight from the window. at < Size().
    std::string_view View(std::uint64_t at, std::size_t count)
    {
        if (at - FStart >= FHeld || FHeld - static_cast<std::size_t>(at - FStart) < count) {
            Load(at);
        }
        const auto from = static_cast<std::size_t>(at - FStart);
        return std::string_view(FBuffer.data() + from, std::min(count, FHeld - from));
    }

private:
    void Load(std::uint64_t at)
    {
        constexpr std::uint64_t Behind = 16;
        FStart = at - std::min(at, std::min<std::uint64_t>(Behind, FBuffer.size() / 2));
        FHeld = static_cast<std::size_t>(std::min<std::uint64_t>(FBuffer.size(), FSize - FStart));
        FText.ReadAt(FStart, std::span(FBuffer.data(), FHeld));
    }

    const TSourceText& FText;
    std::uint64_t FSize;
    std::vector<char> FBuffer;
    std::uint64_t FStart = 0;
    std::size_t FHeld = 0;
};

// 1 for the first line; CR LF, CR and LF each end a line, as the generator
// writes either. Counted only for the one message that needs it.
std::uint64_t LineAt(TCursor& text, std::uint64_t at)
{
    std::uint64_t line = 1;
    for (std::uint64_t i = 0; i < at; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.Size() || text[i + 1] != '\n'))) {
            ++line;
        }
    }
    return line;
}

// One pass over the Pascal text. Comments ({ }, (* *), //) and strings are
// stepped over whole, so that a name in a remark is not taken for the
// declaration; an unclosed one runs to the end of the text. Gives, per
// name, the offset just past its first appearance in code followed by ":".
// Whether what follows a name's colon is a type other than an array: a
// record field of a constant's name (a set's secret named T) stands before
// the constant and is no declaration of it.
bool IsOtherType(TCursor& text, std::uint64_t at)
{
    while (at < text.Size() && IsBlank(text[at])) {
        ++at;
    }
    constexpr std::string_view Array = "array";
    std::uint64_t end = at;
    bool isArray = true;
    while (end < text.Size() && IsIdentifierByte(text[end])) {
        isArray = isArray && end - at < Array.size() &&
                  LowerCaseAscii(text[end]) == Array[static_cast<std::size_t>(end - at)];
        ++end;
    }
    return end > at && !(isArray && end - at == Array.size());
}

constexpr std::uint64_t NotDeclared = ~std::uint64_t{0};

std::vector<std::uint64_t> FindConstants(TCursor& text, std::span<const std::string_view> names)
{
    std::vector<std::uint64_t> places(names.size(), NotDeclared);
    const std::uint64_t size = text.Size();
    const auto skipTo = [&](std::uint64_t from, std::string_view closing) {
        for (std::uint64_t at = from; at + closing.size() <= size; ++at) {
            if (text[at] == closing[0] && (closing.size() == 1 || text[at + 1] == closing[1])) {
                return at + closing.size();
            }
        }
        return size;
    };
    // A word longer than every name is none of them.
    std::size_t longest = 0;
    for (const std::string_view name : names) {
        longest = std::max(longest, name.size());
    }
    std::string word;
    std::uint64_t i = 0;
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
            const bool number = IsDigit(c);
            word.clear();
            while (i < size && IsIdentifierByte(text[i])) {
                if (!number && word.size() <= longest) {
                    word += text[i];
                }
                ++i;
            }
            for (std::size_t k = 0; !number && k < names.size(); ++k) {
                if (word == names[k] && places[k] == NotDeclared) {
                    std::uint64_t next = i;
                    while (next < size && IsBlank(text[next])) {
                        ++next;
                    }
                    if (next < size && text[next] == ':' && !IsOtherType(text, next + 1)) {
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

// Reads one typed constant from just past its name, blanks allowed between
// tokens, keywords in any letter case.
class TConstantReader {
public:
    TConstantReader(const TPascalConstants& file, const TSourceText& text, std::uint64_t at, std::string_view name)
        : FFile(file), FText(text), FAt(at), FName(name)
    {}

    std::vector<std::uint8_t> ReadBytes()
    {
        const std::uint64_t bound = ReadHead("Byte");
        std::vector<std::uint8_t> bytes;
        // Sized by what the text can hold, never by the bound it states.
        bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(bound + 1, (FText.Size() - FAt) / 2)));
        do {
            bytes.push_back(ReadNumber());
        } while (ExpectOneOf(',', ')') == ',');
        Expect(";");
        CheckCount(bytes.size(), bound, TReaderReason::NumberCount);
        return bytes;
    }

    std::uint64_t ReadBlocks(const TBlockPieces& pieces)
    {
        const std::uint64_t bound = ReadHead("TAESState");
        std::vector<std::uint8_t> piece;
        piece.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(std::min<std::uint64_t>(bound + 1, TPascalConstants::MaxPieceBlocks) * BlockSize,
                                    (FText.Size() - FAt) / 2)));
        std::uint64_t count = 0;
        do {
            if (!ReadPlainBlock(piece)) {
                ReadBlock(piece);
            }
            ++count;
            if (piece.size() == TPascalConstants::MaxPieceBlocks * BlockSize) {
                pieces(piece);
                piece.clear();
            }
        } while (ExpectOneOf(',', ')') == ',');
        Expect(";");
        if (!piece.empty()) {
            pieces(piece);
        }
        CheckCount(count, bound, TReaderReason::BlockCount);
        return count * BlockSize;
    }

private:
    // ": array[0..N] of <type> = (", giving N.
    std::uint64_t ReadHead(std::string_view type)
    {
        Expect(":");
        ExpectWord("array");
        Expect("[");
        if (ReadBound(TReaderReason::LowerBoundTooLong, TReaderReason::LowerBoundNotNumber) != 0) {
            RefuseHere({.reader = TReaderReason::LowerBoundNotZero});
        }
        Expect("..");
        const std::uint64_t bound = ReadBound(TReaderReason::BoundTooLong, TReaderReason::BoundNotNumber);
        Expect("]");
        ExpectWord("of");
        ExpectWord(type);
        Expect("=");
        Expect("(");
        return bound;
    }

    void CheckCount(std::uint64_t count, std::uint64_t bound, TReaderReason reason) const
    {
        if (count != bound + 1) {
            FFile.RefuseAsForeign({.count = count, .bound = bound + 1, .name = std::string(FName), .reader = reason});
        }
    }

    [[noreturn]] void RefuseHere(TFailure failure) const
    {
        failure.name = FName;
        failure.line = LineAt(FText, FAt);
        FFile.RefuseAsForeign(std::move(failure));
    }

    [[noreturn]] void RefuseUnexpected(std::string_view token, std::string_view other = {}) const
    {
        RefuseHere({.other = std::string(other),
                    .reader = token.empty() ? TReaderReason::NumberUnexpected : TReaderReason::Unexpected,
                    .byte = static_cast<std::uint8_t>(FText[FAt]),
                    .token = std::string(token)});
    }

    [[noreturn]] void RefuseCut() const
    {
        FFile.RefuseAsForeign({.name = std::string(FName), .reader = TReaderReason::CutShort});
    }

    // Steps over blanks to the next token; the end of the text inside a
    // declaration means the file was cut.
    void SkipBlanks()
    {
        while (FAt < FText.Size() && IsBlank(FText[FAt])) {
            ++FAt;
        }
        if (FAt == FText.Size()) {
            RefuseCut();
        }
    }

    void Expect(std::string_view token)
    {
        SkipBlanks();
        for (std::size_t k = 0; k < token.size(); ++k, ++FAt) {
            if (FAt == FText.Size()) {
                RefuseCut();
            }
            if (FText[FAt] != token[k]) {
                RefuseUnexpected(token);
            }
        }
    }

    char ExpectOneOf(char first, char second)
    {
        SkipBlanks();
        const char c = FText[FAt];
        if (c != first && c != second) {
            RefuseUnexpected(std::string(1, first), std::string(1, second));
        }
        ++FAt;
        return c;
    }

    void ExpectWord(std::string_view word)
    {
        SkipBlanks();
        const std::uint64_t start = FAt;
        for (const char w : word) {
            if (FAt == FText.Size()) {
                RefuseCut();
            }
            if (LowerCaseAscii(FText[FAt]) != LowerCaseAscii(w)) {
                RefuseUnexpected(word);
            }
            ++FAt;
        }
        if (FAt < FText.Size() && IsIdentifierByte(FText[FAt])) {
            FAt = start;
            RefuseUnexpected(word);
        }
    }

    // The reasons name the bound read.
    std::uint64_t ReadBound(TReaderReason tooLong, TReaderReason notNumber)
    {
        SkipBlanks();
        const std::uint64_t start = FAt;
        std::uint64_t value = 0;
        while (FAt < FText.Size() && IsDigit(FText[FAt])) {
            if (FAt - start == MaxBoundDigits) {
                RefuseHere({.bound = MaxBoundDigits, .reader = tooLong});
            }
            value = value * 10 + static_cast<std::uint64_t>(FText[FAt] - '0');
            ++FAt;
        }
        if (FAt == start || (FAt < FText.Size() && IsIdentifierByte(FText[FAt]))) {
            FAt = start;
            RefuseHere({.reader = notNumber});
        }
        return value;
    }

    std::uint8_t ReadNumber()
    {
        SkipBlanks();
        if (!IsDigit(FText[FAt])) {
            RefuseUnexpected({});
        }
        const std::uint64_t start = FAt;
        unsigned value = 0;
        while (FAt < FText.Size() && IsDigit(FText[FAt])) {
            if (FAt - start == MaxNumberDigits) {
                FAt = start;
                RefuseHere({.bound = MaxNumberDigits, .reader = TReaderReason::NumberTooLong});
            }
            value = value * 10 + static_cast<unsigned>(FText[FAt] - '0');
            ++FAt;
        }
        if (value > 255) {
            FAt = start;
            RefuseHere({.reader = TReaderReason::NumberOver255});
        }
        return static_cast<std::uint8_t>(value);
    }

    // A block as the writers lay it out, no blank inside it, read straight
    // from the window; false, with nothing read, for any other, which
    // ReadBlock then reads or refuses. Most of a file's bytes are these.
    bool ReadPlainBlock(std::vector<std::uint8_t>& bytes)
    {
        std::uint64_t at = FAt;
        while (at < FText.Size() && IsBlank(FText[at])) {
            ++at;
        }
        if (at == FText.Size()) {
            return false;
        }
        // "((255,255,255,255),...)" is 66 bytes.
        const std::string_view text = FText.View(at, 80);
        std::size_t i = 0;
        const auto take = [&](char c) {
            if (i < text.size() && text[i] == c) {
                ++i;
                return true;
            }
            return false;
        };
        std::array<std::uint8_t, BlockSize> block;
        if (!take('(')) {
            return false;
        }
        for (std::size_t group = 0; group < GroupsPerBlock; ++group) {
            if ((group > 0 && !take(',')) || !take('(')) {
                return false;
            }
            for (std::size_t number = 0; number < NumbersPerGroup; ++number) {
                if (number > 0 && !take(',')) {
                    return false;
                }
                const std::size_t start = i;
                unsigned value = 0;
                while (i < text.size() && IsDigit(text[i]) && i - start < MaxNumberDigits) {
                    value = value * 10 + static_cast<unsigned>(text[i] - '0');
                    ++i;
                }
                if (i == start || value > 255) {
                    return false;
                }
                block[group * NumbersPerGroup + number] = static_cast<std::uint8_t>(value);
            }
            if (!take(')')) {
                return false;
            }
        }
        if (!take(')')) {
            return false;
        }
        bytes.insert(bytes.end(), block.begin(), block.end());
        FAt = at + i;
        return true;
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

    const TPascalConstants& FFile;
    mutable TCursor FText; // its window refilled even to tell what is wrong
    std::uint64_t FAt;
    std::string_view FName;
};

} // namespace

void TMemorySourceText::ReadAt(std::uint64_t offset, std::span<char> buffer) const
{
    std::copy_n(FText.data() + offset, buffer.size(), buffer.data());
}

TPascalConstants::TPascalConstants(const TSourceText& text, std::span<const std::string_view> names,
                                   std::string_view displayName)
    : FText(&text), FNames(names), FDisplayName(displayName)
{
    TCursor cursor(text);
    FPlaces = FindConstants(cursor, names);
}

std::uint64_t TPascalConstants::PlaceOf(std::string_view name) const
{
    const auto found = std::find(FNames.begin(), FNames.end(), name);
    if (found == FNames.end()) {
        throw std::logic_error("a constant no format names");
    }
    const std::uint64_t at = FPlaces[static_cast<std::size_t>(found - FNames.begin())];
    if (at == NotDeclared) {
        RefuseAsForeign({.name = std::string(name), .reader = TReaderReason::NoConstant});
    }
    return at;
}

bool TPascalConstants::Declares(std::string_view name) const noexcept
{
    const auto found = std::find(FNames.begin(), FNames.end(), name);
    return found != FNames.end() && FPlaces[static_cast<std::size_t>(found - FNames.begin())] != NotDeclared;
}

std::vector<std::uint8_t> TPascalConstants::ReadBytes(std::string_view name) const
{
    const std::uint64_t at = PlaceOf(name);
    return TConstantReader(*this, *FText, at, name).ReadBytes();
}

std::uint64_t TPascalConstants::ReadBlocks(std::string_view name, const TBlockPieces& pieces) const
{
    const std::uint64_t at = PlaceOf(name);
    return TConstantReader(*this, *FText, at, name).ReadBlocks(pieces);
}

void TPascalConstants::CheckCount(std::string_view name, std::size_t count, std::size_t expected) const
{
    if (count != expected) {
        RefuseAsForeign(
            {.count = count, .bound = expected, .name = std::string(name), .reader = TReaderReason::NumberCount});
    }
}

void TPascalConstants::RefuseAsForeign(TFailure failure) const
{
    failure.kind = TFailureKind::NotOurs;
    failure.file = FDisplayName;
    throw TCorvaneError(std::move(failure));
}

void TPascalConstants::RefuseToOpen(TReaderReason reason) const
{
    throw TCorvaneError(TFailure{.kind = TFailureKind::Unopenable, .file = FDisplayName, .reader = reason});
}

void TPascalConstants::RefuseToOpen(TFailure failure) const
{
    failure.file = FDisplayName;
    throw TCorvaneError(std::move(failure));
}

} // namespace corvane
