// SPDX-License-Identifier: MIT
#include "SealedStream.h"

#include "ConstantTime.h"
#include "CorvaneError.h"
#include "HMAC.h"

#include <algorithm>
#include <stdexcept>

namespace corvane {

TSealedStream::TSealedStream(TMessageReader& payload, std::span<const std::uint8_t> keyBytes, TSealedKind kind,
                             std::uint32_t iterations, const TSealedSalt& salt, const TSealedIV& iv,
                             const TCryptoEngines& engines)
    : FPayload(payload), FEngines(engines), FHeader(SealedHeaderFor(kind, iterations, salt)), FIV(iv), FTag{},
      FRan(AESEngineSupported(engines.aes) ? engines.aes : TAESEngine::Portable)
{
    if (iterations == 0) {
        throw std::invalid_argument("a sealing takes at least one iteration");
    }
    DeriveSealedKeys(*FKeys, keyBytes, iterations, salt, engines.sha256);
    FTag = Pass([](std::span<const std::uint8_t>) {});
}

void TSealedStream::WriteCiphertext(const TBlockPieces& pieces)
{
    if (!ConstantTimeEqual(Pass(pieces), FTag)) {
        throw TCorvaneError("The message changed while it was sealed; read it again");
    }
}

TSealedTag TSealedStream::Pass(const TBlockPieces& pieces)
{
    const THMACSHA256 hmac(FKeys->hmacKey, FEngines.sha256);
    TSHA256 inner = hmac.Begin();
    inner.Update(FHeader);
    inner.Update(FIV);

    const std::uint64_t size = FPayload.Size();
    const std::uint64_t total = SealedCiphertextSize(size);
    // One piece's plaintext, encrypted in place: wiped when it goes.
    platform::TSecretBytes buffer(static_cast<std::size_t>(std::min<std::uint64_t>(SealedPieceSize, total)));
    TAESState chain = FIV;
    for (std::uint64_t at = 0; at < total; at += buffer.size()) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), total - at));
        // Pieces are whole blocks, so the padding, 1 to 16 bytes, falls in
        // the last piece alone.
        const auto plain = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - at));
        FPayload.ReadAt(at, std::span(reinterpret_cast<char*>(buffer.data()), plain));
        const auto padding = static_cast<std::uint8_t>(total - size);
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(plain),
                  buffer.begin() + static_cast<std::ptrdiff_t>(count), padding);
        const std::span<std::uint8_t> piece(buffer.data(), count);
        AESEncryptCBC(FEngines.aes, FKeys->aesKey, chain, piece);
        inner.Update(piece);
        pieces(piece);
    }
    return hmac.End(inner);
}

} // namespace corvane
