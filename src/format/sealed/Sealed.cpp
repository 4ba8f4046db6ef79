// SPDX-License-Identifier: MIT
#include "Sealed.h"

#include "AESCBCPadded.h"
#include "ByteOrder.h"
#include "ConstantTime.h"
#include "HMAC.h"
#include "KeyDerivation.h"

#include <algorithm>
#include <string_view>

namespace corvane {
namespace {

constexpr std::string_view Magic = "CVS1";
constexpr std::string_view Info = "Corvane sealed v1";
constexpr std::size_t KindOffset = 4;
constexpr std::size_t IterationsOffset = 5;
constexpr std::size_t SaltOffset = 9;

using TSecretKeys = platform::TSecret<TSealedKeys>;

} // namespace

void DeriveSealedKeys(TSealedKeys& keys, std::span<const std::uint8_t> keyBytes, std::uint32_t iterations,
                      const TSealedSalt& salt, TSHA256Engine engine)
{
    platform::TSecret<std::array<std::uint8_t, 32>> prk;
    {
        const platform::TSecret<THMACSHA256> prf(keyBytes, engine);
        PBKDF2HMACSHA256(*prf, salt, iterations, *prk, engine);
    }
    std::array<std::uint8_t, Info.size()> info;
    std::transform(Info.begin(), Info.end(), info.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
    platform::TSecret<std::array<std::uint8_t, 64>> okm;
    HKDFExpandSHA256(*prk, info, *okm, engine);

    const platform::TSecret<TAESKey> aesKey(AESKeyFromBytes(std::span(*okm).first<32>()));
    AESExpandKey(keys.aesKey, *aesKey);
    std::copy(okm->begin() + 32, okm->end(), keys.hmacKey.begin());
}

TSealedHeader SealedHeaderFor(TSealedKind kind, std::uint32_t iterations, const TSealedSalt& salt) noexcept
{
    TSealedHeader header{};
    std::transform(Magic.begin(), Magic.end(), header.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
    header[KindOffset] = static_cast<std::uint8_t>(kind);
    StoreBigEndian32(iterations, header.data() + IterationsOffset);
    std::copy(salt.begin(), salt.end(), header.begin() + SaltOffset);
    return header;
}

namespace {

// HMAC-SHA256(HMAC key, header || IV || C).
TSealedTag Tag(const std::array<std::uint8_t, 32>& hmacKey, std::span<const std::uint8_t> header, const TSealedIV& iv,
               std::span<const std::uint8_t> ciphertext, TSHA256Engine engine) noexcept
{
    const THMACSHA256 hmac(hmacKey, engine);
    TSHA256 inner = hmac.Begin();
    inner.Update(header);
    inner.Update(iv);
    inner.Update(ciphertext);
    return hmac.End(inner);
}

} // namespace

TSealedMessage SealMessage(std::span<const std::uint8_t> keyBytes, TSealedKind kind, std::uint32_t iterations,
                           const TSealedSalt& salt, const TSealedIV& iv, std::span<const std::uint8_t> payload,
                           const TCryptoEngines& engines)
{
    TSecretKeys secretKeys;
    const TSealedKeys& keys = *secretKeys;
    DeriveSealedKeys(*secretKeys, keyBytes, iterations, salt, engines.sha256);
    TSealedMessage message;
    message.header = SealedHeaderFor(kind, iterations, salt);
    message.iv = iv;
    message.ciphertext = AESEncryptCBCPadded(engines.aes, keys.aesKey, iv, payload);
    message.tag = Tag(keys.hmacKey, message.header, iv, message.ciphertext, engines.sha256);
    return message;
}

std::optional<TSealedHeaderFields> ReadSealedHeader(std::span<const std::uint8_t> header) noexcept
{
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
    return header.size() >= Magic.size() &&
           std::equal(Magic.begin(), Magic.end() - 1, header.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; }) &&
           header[Magic.size() - 1] > static_cast<std::uint8_t>(Magic.back()) && header[Magic.size() - 1] <= '9';
}

TSealedOpening OpenSealed(std::span<const std::uint8_t> keyBytes, std::span<const std::uint8_t> header,
                          const TSealedIV& iv, std::span<const std::uint8_t> tag,
                          std::span<const std::uint8_t> ciphertext, const TCryptoEngines& engines)
{
    const std::optional<TSealedHeaderFields> fields = ReadSealedHeader(header);
    if (!fields) {
        return {TSealedStatus::OtherFormat, std::nullopt};
    }
    TSecretKeys secretKeys;
    const TSealedKeys& keys = *secretKeys;
    DeriveSealedKeys(*secretKeys, keyBytes, fields->iterations, fields->salt, engines.sha256);
    if (!ConstantTimeEqual(Tag(keys.hmacKey, header, iv, ciphertext, engines.sha256), tag)) {
        return {TSealedStatus::Refused, std::nullopt};
    }
    platform::TSecretBytes payload(ciphertext.begin(), ciphertext.end());
    const std::optional<std::size_t> length = AESDecryptCBCPadded(engines.aes, keys.aesKey, iv, payload);
    if (!length) {
        return {TSealedStatus::Refused, std::nullopt};
    }
    payload.resize(*length);
    return {TSealedStatus::Opened, TSealedContent{fields->kind, std::move(payload)}};
}

} // namespace corvane
