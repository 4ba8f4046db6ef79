// SPDX-License-Identifier: MIT
#include "AESCBCPadded.h"

#include <algorithm>
#include <cstddef>

namespace corvane {
namespace {

// RFC 5652, 6.3: k - (l mod k) bytes of that value, so never none.
std::uint8_t PaddingLength(std::size_t length) noexcept
{
    return static_cast<std::uint8_t>(AESBlockSize - length % AESBlockSize);
}

// Whether the last block ends in a PKCS #7 padding. Every byte of the block
// is looked at, so the time does not depend on where the padding goes wrong.
bool PaddingValid(const TAESState& lastBlock) noexcept
{
    const std::uint8_t n = lastBlock[AESBlockSize - 1];
    bool valid = n >= 1 && n <= AESBlockSize;
    for (std::size_t k = 0; k < AESBlockSize; ++k) {
        const bool inPadding = k >= AESBlockSize - n;
        valid &= !inPadding || lastBlock[k] == n;
    }
    return valid;
}

} // namespace

std::vector<std::uint8_t> AESEncryptCBCPadded(TAESEngine engine, const TAESExpandedKey& expandedKey,
                                              const TAESState& iv, std::span<const std::uint8_t> plaintext)
{
    const std::uint8_t n = PaddingLength(plaintext.size());
    // Reserved whole, so that no copy of the plaintext is left behind by a
    // reallocation: the buffer ends up holding the ciphertext alone.
    std::vector<std::uint8_t> blocks;
    blocks.reserve(plaintext.size() + n);
    blocks.assign(plaintext.begin(), plaintext.end());
    blocks.insert(blocks.end(), n, n);
    TAESState chain = iv;
    AESEncryptCBC(engine, expandedKey, chain, blocks);
    return blocks;
}

std::optional<std::size_t> AESDecryptCBCPadded(TAESEngine engine, const TAESExpandedKey& expandedKey,
                                               const TAESState& iv, std::span<std::uint8_t> blocks) noexcept
{
    if (blocks.empty() || blocks.size() % AESBlockSize != 0) {
        return std::nullopt;
    }
    TAESState chain = iv;
    AESDecryptCBC(engine, expandedKey, chain, blocks);
    TAESState lastBlock;
    std::copy_n(blocks.end() - static_cast<std::ptrdiff_t>(AESBlockSize), AESBlockSize, lastBlock.begin());
    if (!PaddingValid(lastBlock)) {
        return std::nullopt;
    }
    return blocks.size() - lastBlock[AESBlockSize - 1];
}

} // namespace corvane
