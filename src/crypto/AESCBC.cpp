// SPDX-License-Identifier: MIT
#include "AESCBC.h"

#include "AESEngines.h"

namespace corvane {
namespace {

// The chain is the working state: plaintext xored into the previous
// ciphertext, encrypted, then copied out as this block's ciphertext.
void AESEncryptCBCPortable(const TAESExpandedKey& expandedKey, TAESState& chain, std::uint8_t* blocks,
                           std::size_t blockCount) noexcept
{
    for (std::size_t b = 0; b < blockCount; ++b) {
        std::uint8_t* block = blocks + AESBlockSize * b;
        for (std::size_t i = 0; i < AESBlockSize; ++i) {
            chain[i] ^= block[i];
        }
        AESEncryptBlock(chain, expandedKey);
        for (std::size_t i = 0; i < AESBlockSize; ++i) {
            block[i] = chain[i];
        }
    }
}

void AESDecryptCBCPortable(const TAESExpandedKey& expandedKey, TAESState& chain, std::uint8_t* blocks,
                           std::size_t blockCount) noexcept
{
    for (std::size_t b = 0; b < blockCount; ++b) {
        std::uint8_t* block = blocks + AESBlockSize * b;
        TAESState ciphertext;
        for (std::size_t i = 0; i < AESBlockSize; ++i) {
            ciphertext[i] = block[i];
        }
        TAESState plain = ciphertext;
        AESDecryptBlock(plain, expandedKey);
        for (std::size_t i = 0; i < AESBlockSize; ++i) {
            block[i] = plain[i] ^ chain[i];
        }
        chain = ciphertext;
    }
}

} // namespace

bool AESEngineSupported(TAESEngine engine) noexcept
{
#if CORVANE_AES_X86
    return engine == TAESEngine::Portable || AESNIPresent();
#else
    return engine == TAESEngine::Portable;
#endif
}

TAESEngine AESEncryptCBC(TAESEngine engine, const TAESExpandedKey& expandedKey, TAESState& chain,
                         std::span<std::uint8_t> blocks) noexcept
{
    const std::size_t blockCount = blocks.size() / AESBlockSize;
#if CORVANE_AES_X86
    if (engine == TAESEngine::AESNI && AESNIPresent()) {
        AESEncryptCBCAESNI(expandedKey, chain, blocks.data(), blockCount);
        return TAESEngine::AESNI;
    }
#else
    (void)engine;
#endif
    AESEncryptCBCPortable(expandedKey, chain, blocks.data(), blockCount);
    return TAESEngine::Portable;
}

TAESEngine AESDecryptCBC(TAESEngine engine, const TAESExpandedKey& expandedKey, TAESState& chain,
                         std::span<std::uint8_t> blocks) noexcept
{
    const std::size_t blockCount = blocks.size() / AESBlockSize;
#if CORVANE_AES_X86
    if (engine == TAESEngine::AESNI && AESNIPresent()) {
        AESDecryptCBCAESNI(expandedKey, chain, blocks.data(), blockCount);
        return TAESEngine::AESNI;
    }
#else
    (void)engine;
#endif
    AESDecryptCBCPortable(expandedKey, chain, blocks.data(), blockCount);
    return TAESEngine::Portable;
}

} // namespace corvane
