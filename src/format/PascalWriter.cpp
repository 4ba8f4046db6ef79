// SPDX-License-Identifier: MIT
#include "PascalWriter.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace corvane {
namespace {

using pascal_layout::BlockSize;
using pascal_layout::GroupsPerBlock;
using pascal_layout::NumbersPerGroup;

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
constexpr std::size_t MaxGroupTextSize = 1 + NumbersPerGroup * MaxNumberSize + 3 + 1;
constexpr std::size_t MaxBlockTextSize = 1 + GroupsPerBlock * MaxGroupTextSize + 3 + 1;
// After a block: "," and the line break, or ");" after the last one.
constexpr std::size_t MaxBlockLineSize = MaxBlockTextSize + std::max<std::size_t>(1 + MaxLineBreakSize, 2);

// Writes up to FormatSlack bytes past the text it gives, which are
// overwritten by whatever comes next.
constexpr std::size_t FormatSlack = 3;

constexpr char* AppendBlockText(char* out, const std::uint8_t* block) noexcept
{
    *out++ = '(';
    for (std::size_t group = 0; group < GroupsPerBlock; ++group) {
        *out++ = '(';
        for (std::size_t row = 0; row < NumbersPerGroup; ++row) {
            const TDecimalByte& number = DecimalBytes[block[NumbersPerGroup * group + row]];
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
    std::array<std::uint8_t, BlockSize> block{};
    block.fill(255);
    return static_cast<std::size_t>(AppendBlockText(text.data(), block.data()) - text.data());
}
static_assert(LongestBlockTextSize() == MaxBlockTextSize);

} // namespace

void WriteByteArray(std::string_view name, std::span<const std::uint8_t> bytes, TLineBreak lineBreak, TTextSink& sink)
{
    if (bytes.empty()) {
        throw std::invalid_argument("an array of no bytes");
    }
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
}

TBlockArrayWriter::TBlockArrayWriter(std::string_view name, std::uint64_t blockCount, TLineBreak lineBreak,
                                     TTextSink& sink)
    : FSink(sink), FLineBreak(lineBreak), FBlockCount(blockCount)
{
    if (blockCount == 0) {
        throw std::invalid_argument("an array of no blocks");
    }
    std::string header(name);
    header += ": array[0.." + std::to_string(blockCount - 1) + "] of TAESState = (";
    header += lineBreak;
    sink.Append(header);
    // Left uninitialised: every byte is written before it is read.
    FText = std::make_unique_for_overwrite<char[]>(
        static_cast<std::size_t>(std::min<std::uint64_t>(MaxPieceBlocks, blockCount)) * MaxBlockLineSize + FormatSlack);
}

void TBlockArrayWriter::Write(std::span<const std::uint8_t> blocks)
{
    char* out = FText.get();
    for (std::size_t offset = 0; offset + BlockSize <= blocks.size(); offset += BlockSize) {
        out = AppendBlockText(out, blocks.data() + offset);
        if (++FWritten < FBlockCount) {
            *out++ = ',';
            out = std::copy(FLineBreak.Text().begin(), FLineBreak.Text().end(), out);
        } else {
            *out++ = ')';
            *out++ = ';';
        }
    }
    FSink.Append(std::string_view(FText.get(), static_cast<std::size_t>(out - FText.get())));
}

} // namespace corvane
