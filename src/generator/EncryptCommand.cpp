// SPDX-License-Identifier: MIT
#include "EncryptCommand.h"

#include "AES.h"
#include "SHA256.h"
#include "TextRules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace corvane {
namespace {

constexpr std::size_t BlockSize = 16;
// Message bytes encrypted and formatted per round trip to the sink: large
// enough to keep the cipher busy, small enough to stay in the cache.
constexpr std::size_t ChunkBlocks = 4096;

// The decimal forms of 0..255 each followed by ",", so that a byte costs a
// table look-up and one fixed four-byte copy rather than a formatting call.
struct TDecimalByte {
    std::array<char, 4> text; // digits, ",", then filler
    std::uint8_t length;      // digits and ","
};

constexpr std::array<TDecimalByte, 256> MakeDecimalBytes()
{
    std::array<TDecimalByte, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        auto& entry = table[value];
        if (value >= 100) {
            entry.text = {char('0' + value / 100), char('0' + value / 10 % 10), char('0' + value % 10), ','};
            entry.length = 4;
        } else if (value >= 10) {
            entry.text = {char('0' + value / 10), char('0' + value % 10), ',', 0};
            entry.length = 3;
        } else {
            entry.text = {char('0' + value), ',', 0, 0};
            entry.length = 2;
        }
    }
    return table;
}

constexpr std::array<TDecimalByte, 256> DecimalBytes = MakeDecimalBytes();

// "((b0,b1,b2,b3),(b4,...),(b8,...),(b12,...,b15))": four groups of four
// numbers of up to three digits, each group in parentheses with commas
// between its numbers, the groups with commas between them, the whole in
// parentheses.
constexpr std::size_t MaxNumberSize = 3;
constexpr std::size_t MaxGroupTextSize = 1 + 4 * MaxNumberSize + 3 + 1;
constexpr std::size_t MaxBlockTextSize = 1 + 4 * MaxGroupTextSize + 3 + 1;
// After a block: "," and the line break, or ");" after the last one.
constexpr std::size_t MaxLineBreakSize = 2;
constexpr std::size_t MaxBlockLineSize = MaxBlockTextSize + std::max<std::size_t>(1 + MaxLineBreakSize, 2);

// Writes up to FormatSlack bytes past the text it gives, which are
// overwritten by whatever comes next.
constexpr std::size_t FormatSlack = 3;

constexpr char* AppendBlockText(char* out, const std::uint8_t* block) noexcept
{
    *out++ = '(';
    for (std::size_t group = 0; group < 4; ++group) {
        *out++ = '(';
        for (std::size_t row = 0; row < 4; ++row) {
            const TDecimalByte& number = DecimalBytes[block[4 * group + row]];
            std::copy_n(number.text.data(), number.text.size(), out);
            out += number.length;
        }
        out[-1] = ')'; // in place of the group's last ","
        *out++ = ',';
    }
    out[-1] = ')'; // in place of the block's last ","
    return out;
}

// A block of sixteen three-digit numbers is the longest; the buffers below
// are sized by MaxBlockLineSize.
constexpr std::size_t LongestBlockTextSize()
{
    std::array<char, MaxBlockTextSize + FormatSlack> text{};
    TAESState block{};
    block.fill(255);
    return static_cast<std::size_t>(AppendBlockText(text.data(), block.data()) - text.data());
}
static_assert(LongestBlockTextSize() == MaxBlockTextSize);

// The lines of `count` blocks, the first of them block number `first` of
// `total`: each followed by "," and the line break, the last one of all by
// ");". Gives the end of the text.
char* AppendBlockLines(char* out, const std::uint8_t* blocks, std::size_t count, std::uint64_t first,
                       std::uint64_t total, std::string_view lineBreak) noexcept
{
    for (std::size_t b = 0; b < count; ++b) {
        out = AppendBlockText(out, blocks + b * BlockSize);
        if (first + b + 1 < total) {
            *out++ = ',';
            out = std::copy(lineBreak.begin(), lineBreak.end(), out);
        } else {
            *out++ = ')';
            *out++ = ';';
        }
    }
    return out;
}

} // namespace

THeldMessage::THeldMessage(std::string bytes) : FBytes(std::move(bytes)), FMessage(TrimControlBytes(FBytes)) {}

void TMemoryMessage::ReadAt(std::uint64_t offset, std::span<char> buffer)
{
    std::memcpy(buffer.data(), FText.data() + offset, buffer.size());
}

TAESEngine WriteCiphertextDeclaration(TMessageReader& message, std::string_view key, std::string_view lineBreak,
                                TTextSink& sink, TAESEngine engine)
{
    if (lineBreak.size() > MaxLineBreakSize) {
        throw std::invalid_argument("line break longer than two bytes");
    }
    // The digest words, first byte most significant, are the cipher key
    // words as they stand: the key is the conventional 32-byte digest.
    TAESExpandedKey expandedKey;
    AESExpandKey(expandedKey, SHA256Digest(key));

    const std::uint64_t size = message.Size();
    const std::uint64_t blockCount = (size + BlockSize - 1) / BlockSize;
    std::string header = "T: array[0.." + std::to_string(blockCount - 1) + "] of TAESState = (";
    header += lineBreak;
    sink.Append(header);

    // Buffers for one chunk, or for the whole message when it is smaller,
    // left uninitialised: every byte is written before it is read.
    const auto bufferBlocks = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkBlocks, blockCount));
    const auto plain = std::make_unique_for_overwrite<char[]>(bufferBlocks * BlockSize);
    const auto blocks = std::make_unique_for_overwrite<std::uint8_t[]>(bufferBlocks * BlockSize);
    const auto text = std::make_unique_for_overwrite<char[]>(bufferBlocks * MaxBlockLineSize + FormatSlack);
    TAESState chain{}; // the all-zero initial vector
    TAESEngine ran = engine;
    std::uint64_t blocksWritten = 0;
    for (std::uint64_t offset = 0; offset < size; offset += bufferBlocks * BlockSize) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(bufferBlocks * BlockSize, size - offset));
        message.ReadAt(offset, std::span(plain.get(), count));
        const std::size_t chunkBlocks = (count + BlockSize - 1) / BlockSize;
        std::memcpy(blocks.get(), plain.get(), count);
        std::fill(blocks.get() + count, blocks.get() + chunkBlocks * BlockSize, std::uint8_t{0}); // zero-filled last block
        ran = AESEncryptCBC(engine, expandedKey, chain, std::span(blocks.get(), chunkBlocks * BlockSize));

        const char* end = AppendBlockLines(text.get(), blocks.get(), chunkBlocks, blocksWritten, blockCount, lineBreak);
        blocksWritten += chunkBlocks;
        sink.Append(std::string_view(text.get(), static_cast<std::size_t>(end - text.get())));
    }
    return ran;
}

void WriteSealedDeclaration(const TSealedMessage& sealed, std::string_view lineBreak, TTextSink& sink)
{
    if (lineBreak.size() > MaxLineBreakSize) {
        throw std::invalid_argument("line break longer than two bytes");
    }
    const auto byteArray = [&](std::string_view name, std::span<const std::uint8_t> bytes) {
        std::string line(name);
        line += ": array[0.." + std::to_string(bytes.size() - 1) + "] of Byte = (";
        for (const std::uint8_t byte : bytes) {
            const TDecimalByte& number = DecimalBytes[byte];
            line.append(number.text.data(), number.length);
        }
        line.back() = ')'; // in place of the last ","
        line += ';';
        line += lineBreak;
        sink.Append(line);
    };
    byteArray("SealHeader", sealed.header);
    byteArray("SealIV", sealed.iv);
    byteArray("SealTag", sealed.tag);

    const std::size_t blockCount = sealed.ciphertext.size() / BlockSize;
    std::string header = "T: array[0.." + std::to_string(blockCount - 1) + "] of TAESState = (";
    header += lineBreak;
    sink.Append(header);
    // A piece at a time, as the classic declaration is written.
    const auto text = std::make_unique_for_overwrite<char[]>(std::min(blockCount, ChunkBlocks) * MaxBlockLineSize +
                                                             FormatSlack);
    for (std::size_t first = 0; first < blockCount; first += ChunkBlocks) {
        const std::size_t count = std::min(ChunkBlocks, blockCount - first);
        const char* end = AppendBlockLines(text.get(), sealed.ciphertext.data() + first * BlockSize, count, first,
                                           blockCount, lineBreak);
        sink.Append(std::string_view(text.get(), static_cast<std::size_t>(end - text.get())));
    }
}

} // namespace corvane
