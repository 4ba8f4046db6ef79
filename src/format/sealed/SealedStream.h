// SPDX-License-Identifier: MIT
// A sealed message (Sealed.h) produced in pieces, so that neither the
// payload nor its ciphertext is ever held whole. The tag stands before the
// ciphertext in a file: the payload is read twice, once for the tag and once
// as the ciphertext is written, and the second reading must give the tag
// the first one gave.
#pragma once

#include "MessageReader.h"
#include "Sealed.h"

#include <cstdint>
#include <functional>
#include <span>

namespace corvane {

// Whole blocks of ciphertext, handed over in order.
using TBlockPieces = std::function<void(std::span<const std::uint8_t>)>;

// Pieces are at most this many bytes.
inline constexpr std::size_t SealedPieceSize = 4096 * 16;

// The ciphertext's size for a payload of payloadSize bytes: padding takes
// 1 to 16 bytes.
constexpr std::uint64_t SealedCiphertextSize(std::uint64_t payloadSize) noexcept
{
    return (payloadSize / 16 + 1) * 16;
}

class TSealedStream {
public:
    // Derives the keys and reads the payload once for the tag. The payload
    // stays referenced. Throws std::invalid_argument for 0 iterations, and
    // what the payload's reader throws.
    TSealedStream(TMessageReader& payload, std::span<const std::uint8_t> keyBytes, TSealedKind kind,
                  std::uint32_t iterations, const TSealedSalt& salt, const TSealedIV& iv,
                  const TCryptoEngines& engines);
    TSealedStream(const TSealedStream&) = delete;
    TSealedStream& operator=(const TSealedStream&) = delete;

    const TSealedHeader& Header() const noexcept { return FHeader; }
    const TSealedIV& IV() const noexcept { return FIV; }
    const TSealedTag& Tag() const noexcept { return FTag; }
    std::uint64_t CiphertextSize() const noexcept { return SealedCiphertextSize(FPayload.Size()); }
    TAESEngine EngineRan() const noexcept { return FRan; }

    // Reads the payload again and hands its ciphertext over in pieces of
    // at most SealedPieceSize bytes. Throws TCorvaneError, after the last
    // piece, when that ciphertext is not the one the tag covers (the
    // payload changed between the readings), and what pieces throws.
    void WriteCiphertext(const TBlockPieces& pieces);

private:
    // One reading: the ciphertext in pieces, and the tag over it.
    TSealedTag Pass(const TBlockPieces& pieces);

    TMessageReader& FPayload;
    TCryptoEngines FEngines;
    platform::TSecret<TSealedKeys> FKeys;
    TSealedHeader FHeader;
    TSealedIV FIV;
    TSealedTag FTag;
    TAESEngine FRan;
};

} // namespace corvane
