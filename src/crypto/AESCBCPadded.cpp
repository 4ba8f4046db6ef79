// SPDX-License-Identifier: MIT
#include "AESCBCPadded.h"

#include <algorithm>
#include <cstddef>

namespace corvane {
namespace {

constexpr std::size_t BlockSize = 16;

// RFC 5652, 6.3: k - (l mod k) bytes of that value, so never none.
std::uint8_t PaddingLength(std::size_t length) noexcept
{
    return static_cast<std::uint8_t>(BlockSize - length % BlockSize);
}

// Whether the last block ends in a PKCS #7 padding. Every byte of the block
// is looked at, so the time does not depend on where the padding goes wrong.
bool PaddingValid(const TAESState& lastBlock) noexcept
{
    const std::uint8_t n = lastBlock[BlockSize - 1];
    bool valid = n >= 1 && n <= BlockSize;
    for (std::size_t k = 0; k < BlockSize; ++k) {
        const bool inPadding = k >= BlockSize - n;
        valid &= !inPadding || lastBlock[k] == n;
    }
    return valid;
}

} // namespace

std::vector<std::uint8_t> AESEncryptCBCPadded(TAESEngine engine, const TAESExpandedKey& expandedKey,
                                              const TAESState& iv, std::span<const std::uint8_t> plaintext)
{
    const std::uint8_t n = PaddingLength(plaintext.size());
    std::vector<std::uint8_t> blocks(plaintext.begin(), plaintext.end());
    blocks.insert(blocks.end(), n, n);
    TAESState chain = iv;
    AESEncryptCBC(engine, expandedKey, chain, blocks);
    return blocks;
}

std::optional<std::vector<std::uint8_t>> AESDecryptCBCPadded(const TAESExpandedKey& expandedKey,
                                                             const TAESState& iv,
                                                             std::span<const std::uint8_t> ciphertext)
{
    if (ciphertext.empty() || ciphertext.size() % BlockSize != 0) {
        return std::nullopt;
    }
    // NIST SP 800-38A, 6.2: P_j = CIPH^-1(C_j) xor C_(j-1), C_0 being the IV.
    std::vector<std::uint8_t> plaintext(ciphertext.size());
    TAESState previous = iv;
    for (std::size_t offset = 0; offset < ciphertext.size(); offset += BlockSize) {
        TAESState block;
        std::copy_n(ciphertext.begin() + static_cast<std::ptrdiff_t>(offset), BlockSize, block.begin());
        const TAESState C = block;
        AESDecryptBlock(block, expandedKey);
        AESXorBlock(block, previous);
        std::copy(block.begin(), block.end(), plaintext.begin() + static_cast<std::ptrdiff_t>(offset));
        previous = C;
    }
    TAESState lastBlock;
    std::copy_n(plaintext.end() - static_cast<std::ptrdiff_t>(BlockSize), BlockSize, lastBlock.begin());
    if (!PaddingValid(lastBlock)) {
        return std::nullopt;
    }
    plaintext.erase(plaintext.end() - lastBlock[BlockSize - 1], plaintext.end());
    return plaintext;
}

} // namespace corvane
