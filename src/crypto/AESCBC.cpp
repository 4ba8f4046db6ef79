// SPDX-License-Identifier: MIT
#include "AESCBC.h"

#include "AESEngines.h"
#include "Wipe.h"

#include <algorithm>

namespace corvane {
namespace {

// The rounds store to the state and load round keys in turn. Wherever the
// caller keeps the two (a key schedule on locked pages of its own), their
// addresses may agree in their low twelve bits, which the processor's
// store-to-load forwarding takes for a match (4K aliasing): the rounds ran
// a third slower. Copied side by side into this frame they cannot, and the
// copies are wiped on the way out.
struct TPortableWork {
    TAESExpandedKey expandedKey;
    TAESState state;
    TAESState block{}; // the block being encrypted or decrypted
    explicit TPortableWork(const TAESExpandedKey& key, const TAESState& chain) noexcept : expandedKey(key), state(chain)
    {}
    TPortableWork(const TPortableWork&) = delete;
    TPortableWork& operator=(const TPortableWork&) = delete;
    ~TPortableWork()
    {
        Wipe(expandedKey);
        Wipe(state);
        Wipe(block);
    }
};

// The state is plaintext xored into the previous ciphertext, encrypted,
// then copied out as this block's ciphertext and carried to the next.
void AESEncryptCBCPortable(const TAESExpandedKey& expandedKey, TAESState& chain, std::uint8_t* blocks,
                           std::size_t blockCount) noexcept
{
    TPortableWork work(expandedKey, chain);
    for (std::size_t b = 0; b < blockCount; ++b) {
        std::uint8_t* block = blocks + AESBlockSize * b;
        std::copy_n(block, AESBlockSize, work.block.begin());
        AESXorBlock(work.state, work.block);
        AESEncryptBlock(work.state, work.expandedKey);
        std::copy_n(work.state.begin(), AESBlockSize, block);
    }
    chain = work.state;
}

// The state here is the block being decrypted; the chain is carried in
// this frame too.
void AESDecryptCBCPortable(const TAESExpandedKey& expandedKey, TAESState& chain, std::uint8_t* blocks,
                           std::size_t blockCount) noexcept
{
    TPortableWork work(expandedKey, chain);
    TAESState& previous = work.state;
    for (std::size_t b = 0; b < blockCount; ++b) {
        std::uint8_t* block = blocks + AESBlockSize * b;
        TAESState ciphertext;
        std::copy_n(block, AESBlockSize, ciphertext.begin());
        work.block = ciphertext;
        AESDecryptBlock(work.block, work.expandedKey);
        AESXorBlock(work.block, previous);
        std::copy_n(work.block.begin(), AESBlockSize, block);
        previous = ciphertext;
    }
    chain = previous;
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
