// SPDX-License-Identifier: MIT
#include "Sealed.h"

#include "ByteOrder.h"
#include "HMAC.h"
#include "KeyDerivation.h"

#include <algorithm>
#include <string_view>

namespace corvane {
namespace {

// Derives the two keys of a sealing from the key bytes, and builds and parses the header that
// records how they were derived. SealedHeaderFor and ReadSealedHeader share the offsets below, so
// that one reads back what the other wrote, and the salt and iteration count read back lead
// DeriveSealedKeys to the same keys.
constexpr std::string_view Magic = "CVS1";
constexpr std::string_view Info = "Corvane sealed v1";
// The magic fills bytes 0 to 3, the kind byte 4, the count bytes 5 to 8 and the salt bytes 9 to
// 24, which makes the 25 of SealedHeaderSize; a change to one moves those after it.
constexpr std::size_t KindOffset = 4;
constexpr std::size_t IterationsOffset = 5;
constexpr std::size_t SaltOffset = 9;

} // namespace

void DeriveSealedKeys(TSealedKeys& keys, std::span<const std::uint8_t> keyBytes, std::uint32_t iterations,
                      const TSealedSalt& salt, TSHA256Engine engine)
{
    platform::TSecret<std::array<std::uint8_t, 32>> prk;
    {
        // The inner block ends the life of this keyed state as soon as the PRK is derived.
        const platform::TSecret<THMACSHA256> prf(keyBytes, engine);
        PBKDF2HMACSHA256(*prf, salt, iterations, *prk, engine);
    }
    std::array<std::uint8_t, Info.size()> info;
    std::transform(Info.begin(), Info.end(), info.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
    platform::TSecret<std::array<std::uint8_t, 64>> okm;
    HKDFExpandSHA256(*prk, info, *okm, engine);

    // The first 32 bytes of the OKM become the AES key and the last 32 the HMAC key; swapping them
    // would make existing files unreadable.
    const platform::TSecret<TAESKey> aesKey(AESKeyFromBytes(std::span(*okm).first<32>()));
    AESExpandKey(keys.aesKey, *aesKey);
    std::copy(okm->begin() + 32, okm->end(), keys.hmacKey.begin());
}

TSealedHeader SealedHeaderFor(TSealedKind kind, std::uint32_t iterations, const TSealedSalt& salt) noexcept
{
    TSealedHeader header{};
    std::transform(Magic.begin(), Magic.end(), header.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
    header[KindOffset] = static_cast<std::uint8_t>(kind);
    // 100000 iterations, 0x000186A0, are stored as 00 01 86 A0.
    StoreBigEndian32(iterations, header.data() + IterationsOffset);
    std::copy(salt.begin(), salt.end(), header.begin() + SaltOffset);
    return header;
}

std::optional<TSealedHeaderFields> ReadSealedHeader(std::span<const std::uint8_t> header) noexcept
{
    // The size is tested first, because the comparison and the fixed offsets after it read the
    // header without further checks.
    if (header.size() != SealedHeaderSize ||
        !std::equal(Magic.begin(), Magic.end(), header.begin(),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; })) {
        return std::nullopt;
    }
    const std::uint8_t kind = header[KindOffset];
    if (kind != static_cast<std::uint8_t>(TSealedKind::Text) &&
        kind != static_cast<std::uint8_t>(TSealedKind::Binary) && kind != static_cast<std::uint8_t>(TSealedKind::Set)) {
        return std::nullopt;
    }
    TSealedHeaderFields fields{};
    fields.kind = static_cast<TSealedKind>(kind);
    fields.iterations = LoadBigEndian32(header.data() + IterationsOffset);
    if (fields.iterations == 0) {
        return std::nullopt;
    }
    std::copy_n(header.begin() + SaltOffset, fields.salt.size(), fields.salt.begin());
    return fields;
}

bool IsLaterSealedVersion(std::span<const std::uint8_t> header) noexcept
{
    // The last character of the magic is left out of the comparison and judged alone: "CVS2" is a
    // later version, "CVS1" and "CVSx" are not.
    return header.size() >= Magic.size() &&
           std::equal(Magic.begin(), Magic.end() - 1, header.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; }) &&
           header[Magic.size() - 1] > static_cast<std::uint8_t>(Magic.back()) && header[Magic.size() - 1] <= '9';
}

} // namespace corvane
