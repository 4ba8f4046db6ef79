// SPDX-License-Identifier: MIT
// Pascal typed-constant arrays of bytes, the form every format declares its
// data in, written and read back:
//   Name: array[0..N] of Byte = (n,...);
//   T: array[0..N] of TAESState = (<br>((n,n,n,n),(...),(...),(...)),<br>...);
#pragma once

#include "TextSink.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The longest line break the writers take (CR LF).
inline constexpr std::size_t MaxLineBreakSize = 2;

// Writes "<name>: array[0..N] of Byte = (n,...);" and lineBreak. Throws
// std::invalid_argument for no bytes or a line break of over two bytes.
void WriteByteArray(std::string_view name, std::span<const std::uint8_t> bytes, std::string_view lineBreak,
                    TTextSink& sink);

// Writes "<name>: array[0..B-1] of TAESState = (" and lineBreak at once,
// then one line per 16-byte block as the blocks are handed over, each
// followed by "," and lineBreak, the last one by ");" without a line break.
class TBlockArrayWriter {
public:
    // Throws std::invalid_argument for no blocks or a line break of over
    // two bytes.
    TBlockArrayWriter(std::string_view name, std::uint64_t blockCount, std::string_view lineBreak, TTextSink& sink);
    // Whole blocks, at most MaxPieceBlocks at a time, in order.
    void Write(std::span<const std::uint8_t> blocks);

    // Blocks per piece: large enough to keep the cipher busy between
    // pieces, small enough to stay in the cache.
    static constexpr std::size_t MaxPieceBlocks = 4096;

private:
    TTextSink& FSink;
    std::string_view FLineBreak;
    std::uint64_t FBlockCount;
    std::uint64_t FWritten = 0;
    std::unique_ptr<char[]> FText;
};

// The places of the named constants in a Pascal text (outside comments and
// strings), where each is first declared; then each read and checked. A
// failure throws TCorvaneError naming the file, as in
// "\"Demo.pas\" is not a file Corvane wrote: no constant T".
class TPascalConstants {
public:
    // Views text and names; linear in the text's size.
    TPascalConstants(std::string_view text, std::span<const std::string_view> names, std::string_view displayName);

    bool Declares(std::string_view name) const noexcept;
    // array[0..N] of Byte, exactly N + 1 numbers.
    std::vector<std::uint8_t> ReadBytes(std::string_view name) const;
    // What ReadBytes gave for the name, refused unless it is Size numbers.
    template <std::size_t Size>
    std::array<std::uint8_t, Size> FixedBytes(std::string_view name, const std::vector<std::uint8_t>& bytes) const
    {
        CheckCount(name, bytes.size(), Size);
        std::array<std::uint8_t, Size> fixed;
        for (std::size_t i = 0; i < Size; ++i) {
            fixed[i] = bytes[i];
        }
        return fixed;
    }
    // array[0..N] of TAESState, exactly N + 1 blocks, as their bytes.
    std::vector<std::uint8_t> ReadBlocks(std::string_view name) const;

    // "\"<file>\" is not a file Corvane wrote: <what>"
    [[noreturn]] void RefuseAsForeign(std::string_view what) const;
    // "\"<file>\" cannot be opened: <what>"
    [[noreturn]] void RefuseToOpen(std::string_view what) const;

private:
    std::size_t PlaceOf(std::string_view name) const;
    void CheckCount(std::string_view name, std::size_t count, std::size_t expected) const;

    std::string_view FText;
    std::span<const std::string_view> FNames;
    std::vector<std::size_t> FPlaces; // per name, just past it; npos when not declared
    std::string_view FDisplayName;
};

} // namespace corvane
