// SPDX-License-Identifier: MIT
#include "KeyDerivation.h"

#include "ByteOrder.h"
#include "HMAC.h"
#include "SHA256Engines.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

namespace corvane {
namespace {

constexpr std::size_t hLen = SHA256DigestSize;

// RFC 8018, 5.2 step 3: INT(i), the block index as four bytes, most
// significant first.
std::array<std::uint8_t, 4> INT(std::uint32_t i) noexcept
{
    std::array<std::uint8_t, 4> bytes;
    StoreBigEndian32(i, bytes.data());
    return bytes;
}

TSHA256Digest DigestWords(const TSHA256Bytes& bytes) noexcept
{
    TSHA256Digest words;
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = LoadBigEndian32(bytes.data() + 4 * i);
    }
    return words;
}

// Each U_j after U_1 is the HMAC of the 32-byte U_(j-1), and so is the outer
// hash of every HMAC: with the keyed block in front that makes 96 bytes, a
// single last block whose padding (FIPS 180-4, 5.1.1) never changes. Only
// its words 0..7 are rewritten.
TSHA256Block DigestMessageBlock() noexcept
{
    TSHA256Block block{};
    block[8] = 0x80000000;
    block[15] = (SHA256BlockSize + hLen) * 8;
    return block;
}

// RFC 8018, 5.2 step 3: F(P, S, c, i) = U_1 xor U_2 xor ... xor U_c. Past
// U_1, each U_j is exactly two compressions from the keyed states.
TSHA256Digest F(const THMACSHA256& prf, TSHA256AddBlock addBlock, std::span<const std::uint8_t> S, std::uint32_t c,
                std::uint32_t i) noexcept
{
    TSHA256 first = prf.Begin();
    first.Update(S);
    first.Update(INT(i));
    TSHA256Digest U = DigestWords(prf.End(first));
    TSHA256Digest T = U;

    TSHA256Block block = DigestMessageBlock();
    for (std::uint32_t j = 2; j <= c; ++j) {
        std::copy(U.begin(), U.end(), block.begin());
        TSHA256Digest inner = prf.InnerState();
        addBlock(inner, block);
        std::copy(inner.begin(), inner.end(), block.begin());
        U = prf.OuterState();
        addBlock(U, block);
        for (std::size_t k = 0; k < T.size(); ++k) {
            T[k] ^= U[k];
        }
    }
    return T;
}

} // namespace

void PBKDF2HMACSHA256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                      std::uint32_t iterations, std::span<std::uint8_t> out, TSHA256Engine engine)
{
    const THMACSHA256 prf(password, engine);
    PBKDF2HMACSHA256(prf, salt, iterations, out, engine);
}

void PBKDF2HMACSHA256(const THMACSHA256& prf, std::span<const std::uint8_t> salt, std::uint32_t iterations,
                      std::span<std::uint8_t> out, TSHA256Engine engine)
{
    if (iterations == 0) {
        throw std::invalid_argument("PBKDF2 needs at least one iteration");
    }
    // RFC 8018, 5.2 step 1: the block index i has 32 bits.
    if (std::uint64_t{out.size()} > std::uint64_t{0xFFFFFFFF} * hLen) {
        throw std::invalid_argument("PBKDF2 gives at most (2^32 - 1) * 32 bytes");
    }
    const TSHA256AddBlock addBlock = SHA256BlockFunction(engine);
    std::uint32_t i = 1;
    for (std::size_t offset = 0; offset < out.size(); offset += hLen, ++i) {
        // Step 4: T_1 || T_2 || ... cut to dkLen bytes.
        const TSHA256Bytes T = SHA256DigestBytes(F(prf, addBlock, salt, iterations, i));
        std::copy_n(T.begin(), std::min(hLen, out.size() - offset), out.begin() + static_cast<std::ptrdiff_t>(offset));
    }
}

void HKDFExpandSHA256(std::span<const std::uint8_t> prk, std::span<const std::uint8_t> info,
                      std::span<std::uint8_t> out, TSHA256Engine engine)
{
    // RFC 5869, 2.3: L <= 255 * HashLen, as the counter is one octet.
    if (out.size() > 255 * hLen) {
        throw std::invalid_argument("HKDF-Expand gives at most 8160 bytes");
    }
    const THMACSHA256 hmac(prk, engine);
    TSHA256Bytes T{};
    std::size_t TSize = 0; // T(0) is the empty string
    for (std::size_t offset = 0, i = 1; offset < out.size(); offset += hLen, ++i) {
        // T(i) = HMAC-Hash(PRK, T(i-1) | info | i)
        TSHA256 inner = hmac.Begin();
        inner.Update(std::span(T).first(TSize));
        inner.Update(info);
        const std::array<std::uint8_t, 1> counter = {static_cast<std::uint8_t>(i)};
        inner.Update(counter);
        T = hmac.End(inner);
        TSize = T.size();
        std::copy_n(T.begin(), std::min(hLen, out.size() - offset), out.begin() + static_cast<std::ptrdiff_t>(offset));
    }
}

} // namespace corvane
