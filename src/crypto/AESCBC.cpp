// SPDX-License-Identifier: MIT
#include "AESCBC.h"

#include "AESEngines.h"

#include <string_view>

namespace corvane {

constexpr std::size_t BlockSize = 16;

void AESEncryptCBCPortable(const TAESExpandedKey& expandedKey, TAESState& chain, std::uint8_t* blocks,
                           std::size_t blockCount) noexcept
{
    // The chain is the working state: plaintext xored into the previous
    // ciphertext, encrypted, then copied out as this block's ciphertext.
    for (std::size_t b = 0; b < blockCount; ++b) {
        std::uint8_t* block = blocks + BlockSize * b;
        for (std::size_t i = 0; i < BlockSize; ++i) {
            chain[i] ^= block[i];
        }
        AESEncryptBlock(chain, expandedKey);
        for (std::size_t i = 0; i < BlockSize; ++i) {
            block[i] = chain[i];
        }
    }
}

bool AESEngineSupported(TAESEngine engine) noexcept
{
    switch (engine) {
    case TAESEngine::Portable:
        return true;
    case TAESEngine::AESNI:
#if CORVANE_AES_X86
        return AESNIPresent();
#else
        return false;
#endif
    }
    return false;
}

TAESEngine ChooseAESEngine(const char* overrideText, bool aesniSupported) noexcept
{
    if (overrideText != nullptr && std::string_view(overrideText) == "portable") {
        return TAESEngine::Portable;
    }
    return aesniSupported ? TAESEngine::AESNI : TAESEngine::Portable;
}

TAESEngine BestAESEngine() noexcept
{
    return AESEngineSupported(TAESEngine::AESNI) ? TAESEngine::AESNI : TAESEngine::Portable;
}

TAESEngine AESEncryptCBC(TAESEngine engine, const TAESExpandedKey& expandedKey, TAESState& chain,
                   std::span<std::uint8_t> blocks) noexcept
{
    const std::size_t blockCount = blocks.size() / BlockSize;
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

} // namespace corvane
