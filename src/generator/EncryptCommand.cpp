#include "EncryptCommand.h"

#include "AES.h"
#include "SHA256.h"
#include "TextRules.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace corvane {
namespace {

constexpr std::size_t BlockSize = 16;
constexpr char CR = '\r';

// The decimal forms of 0..255, so that a byte costs a table look-up and a
// copy of one to three digits rather than a formatting call.
struct TDecimalByte {
    std::array<char, 3> digits;
    std::uint8_t length;
};

constexpr std::array<TDecimalByte, 256> MakeDecimalBytes()
{
    std::array<TDecimalByte, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        auto& entry = table[value];
        if (value >= 100) {
            entry.digits = {char('0' + value / 100), char('0' + value / 10 % 10), char('0' + value % 10)};
            entry.length = 3;
        } else if (value >= 10) {
            entry.digits = {char('0' + value / 10), char('0' + value % 10), 0};
            entry.length = 2;
        } else {
            entry.digits = {char('0' + value), 0, 0};
            entry.length = 1;
        }
    }
    return table;
}

constexpr std::array<TDecimalByte, 256> DecimalBytes = MakeDecimalBytes();

// "((b0,b1,b2,b3),(b4,...),(b8,...),(b12,...,b15))," followed by CR: at most
// 2 + 16 * 3 + 12 + 3 * 3 + 3 + 1 bytes.
constexpr std::size_t MaxBlockTextSize = 75;

// Appends the block text, then "," and CR; the caller drops the last pair.
char* AppendBlockText(char* out, const TAESState& block) noexcept
{
    *out++ = '(';
    for (std::size_t group = 0; group < 4; ++group) {
        *out++ = '(';
        for (std::size_t row = 0; row < 4; ++row) {
            const TDecimalByte& number = DecimalBytes[block[4 * group + row]];
            out = std::copy_n(number.digits.data(), number.length, out);
            if (row < 3) {
                *out++ = ',';
            }
        }
        *out++ = ')';
        if (group < 3) {
            *out++ = ',';
        }
    }
    *out++ = ')';
    *out++ = ',';
    *out++ = CR;
    return out;
}

} // namespace

std::optional<std::string> BuildCiphertextDeclaration(std::string_view message, std::string_view key)
{
    message = TrimControlBytes(message);
    if (message.empty()) {
        return std::nullopt;
    }
    key = TrimControlBytes(key);
    if (key.empty()) {
        return std::nullopt;
    }

    // The digest words, first byte most significant, are the cipher key
    // words as they stand: the key is the conventional 32-byte digest.
    TAESExpandedKey expandedKey;
    AESExpandKey(expandedKey, SHA256Digest(key));

    const std::size_t blockCount = (message.size() + BlockSize - 1) / BlockSize;
    std::string text = "T: array[0.." + std::to_string(blockCount - 1) + "] of TAESState = (";
    text += CR;
    // One reservation for the longest possible text; the pages past its
    // actual end are never touched. Lines are appended whole, so the
    // buffer is written once and never zero-filled first.
    text.reserve(text.size() + blockCount * MaxBlockTextSize);

    TAESState chain{}; // the all-zero initial vector
    std::array<char, MaxBlockTextSize> line;
    for (std::size_t offset = 0; offset < message.size(); offset += BlockSize) {
        TAESState block{};
        const std::size_t count = std::min(BlockSize, message.size() - offset);
        std::transform(message.data() + offset, message.data() + offset + count, block.begin(),
                       [](char c) { return static_cast<std::uint8_t>(c); });
        AESXorBlock(block, chain);
        AESEncryptBlock(block, expandedKey);
        chain = block;
        text.append(line.data(), static_cast<std::size_t>(AppendBlockText(line.data(), block) - line.data()));
    }

    text.resize(text.size() - 2); // the "," and CR after the last block
    text += ");";
    return text;
}

} // namespace corvane
