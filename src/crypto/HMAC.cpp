// SPDX-License-Identifier: MIT
#include "HMAC.h"

#include "Wipe.h"

#include <algorithm>
#include <array>

namespace corvane {
namespace {

using TPaddedKey = std::array<std::uint8_t, SHA256BlockSize>;

// FIPS 198-1, 3: the inner and outer pads, one byte repeated.
constexpr std::uint8_t ipad = 0x36;
constexpr std::uint8_t opad = 0x5C;

// FIPS 198-1, 4 steps 1 to 3: the key hashed when longer than a block,
// then padded with zeros to the block size.
TPaddedKey K0(std::span<const std::uint8_t> key, TSHA256Engine engine) noexcept
{
    TPaddedKey k0{};
    if (key.size() > SHA256BlockSize) {
        TSHA256 hash(engine);
        hash.Update(key);
        const TSHA256Bytes digest = SHA256DigestBytes(hash.Finish());
        std::copy(digest.begin(), digest.end(), k0.begin());
    } else {
        std::copy(key.begin(), key.end(), k0.begin());
    }
    return k0;
}

// H(1) of a hash whose first block is K0 xor pad (FIPS 198-1, 4 steps 4
// and 7): the state every message under this key starts from.
TSHA256Digest PaddedKeyState(const TPaddedKey& k0, std::uint8_t pad, TSHA256Engine engine) noexcept
{
    TPaddedKey block;
    std::transform(k0.begin(), k0.end(), block.begin(),
                   [pad](std::uint8_t byte) { return static_cast<std::uint8_t>(byte ^ pad); });
    TSHA256Digest state = SHA256InitialHash;
    SHA256AddBlock(engine, state, SHA256BlockFromBytes(block));
    return state;
}

} // namespace

THMACSHA256::THMACSHA256(std::span<const std::uint8_t> key, TSHA256Engine engine) noexcept : FEngine(engine)
{
    const TWiped<TPaddedKey> k0(K0(key, engine));
    FInnerState = PaddedKeyState(k0.value, ipad, engine);
    FOuterState = PaddedKeyState(k0.value, opad, engine);
}

THMACSHA256::~THMACSHA256()
{
    Wipe(FInnerState);
    Wipe(FOuterState);
}

TSHA256 THMACSHA256::Begin() const noexcept
{
    return TSHA256(FInnerState, 1, FEngine);
}

TSHA256Bytes THMACSHA256::End(const TSHA256& inner) const noexcept
{
    // FIPS 198-1, 4 steps 8 and 9.
    TSHA256 outer(FOuterState, 1, FEngine);
    outer.Update(SHA256DigestBytes(inner.Finish()));
    return SHA256DigestBytes(outer.Finish());
}

TSHA256Bytes THMACSHA256::Mac(std::span<const std::uint8_t> text) const noexcept
{
    TSHA256 inner = Begin();
    inner.Update(text);
    return End(inner);
}

} // namespace corvane
