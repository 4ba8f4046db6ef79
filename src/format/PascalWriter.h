// SPDX-License-Identifier: MIT
// Writes the Pascal typed-constant arrays (PascalConstants.h) into a sink.
#pragma once

#include "PascalConstants.h"
#include "TextSink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace corvane {

// Writes "<name>: array[0..N] of Byte = (n,...);" and lineBreak. Throws
// std::invalid_argument for no bytes.
void WriteByteArray(std::string_view name, std::span<const std::uint8_t> bytes, TLineBreak lineBreak, TTextSink& sink);

// Writes "<name>: array[0..B-1] of TAESState = (" and lineBreak at once,
// then one line per 16-byte block as the blocks are handed over, each
// followed by "," and lineBreak, the last one by ");" without a line break.
class TBlockArrayWriter {
public:
    // Throws std::invalid_argument for no blocks.
    TBlockArrayWriter(std::string_view name, std::uint64_t blockCount, TLineBreak lineBreak, TTextSink& sink);
    // Whole blocks, at most MaxPieceBlocks at a time, in order.
    void Write(std::span<const std::uint8_t> blocks);

    // Blocks per piece: large enough to keep the cipher busy between
    // pieces, small enough to stay in the cache.
    static constexpr std::size_t MaxPieceBlocks = 4096;

private:
    TTextSink& FSink;
    TLineBreak FLineBreak;
    std::uint64_t FBlockCount;
    std::uint64_t FWritten = 0;
    std::unique_ptr<char[]> FText;
};

} // namespace corvane
