// SPDX-License-Identifier: MIT
// A sealed message (Sealed.h) produced in pieces, so that neither the
// payload nor its ciphertext is ever held whole. The tag stands before the
// ciphertext in a file: the payload is read twice, once for the tag and once
// as the ciphertext is written, and the second reading must give the tag
// the first one gave.
#pragma once

#include "MessageReader.h"
#include "PascalConstants.h"
#include "Sealed.h"

#include <cstdint>
#include <span>

namespace corvane {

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
    // Reads the payload once for the tag, under keys derived for the
    // header's salt and cost. Payload and keys stay referenced. Throws what
    // the payload's reader throws.
    TSealedStream(TMessageReader& payload, const TSealedKeys& keys, const TSealedHeader& header, const TSealedIV& iv,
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
    const TSealedKeys& FKeys;
    TCryptoEngines FEngines;
    TSealedHeader FHeader;
    TSealedIV FIV;
    TSealedTag FTag;
    TAESEngine FRan;
};

// A sealed message's ciphertext, read as often as it is asked for: whole
// blocks handed to pieces, in order, the same bytes every time.
using TCiphertextReading = std::function<void(const TBlockPieces& pieces)>;

// Whether the tag is the one these keys give over the ciphertext as it is
// read (checked in constant time).
bool SealedTagMatches(const TSealedKeys& keys, std::span<const std::uint8_t> header, const TSealedIV& iv,
                      std::span<const std::uint8_t> tag, const TCiphertextReading& ciphertext, TSHA256Engine engine);

// Plaintext bytes, handed over in order.
using TPlainPieces = std::function<void(std::span<const std::uint8_t>)>;

// Opens a sealed message without holding it: the ciphertext read once for
// the tag (its last block decrypted then, so that the padding is checked
// too), and only when both hold, begin told the kind and the plaintext's
// size, and unless it refuses (false: Refused) the ciphertext read again,
// decrypted and handed to plaintext, all but the padding. The
// second reading is checked against the first, 64 KiB at a time, before
// any of it is decrypted: one that differs (the file changed meanwhile)
// throws TCorvaneError, with fileName, and hands out nothing of the change. Gives OtherFormat or Refused as OpenSealed does, nothing read
// or decrypted for the first. What begin and plaintext throw passes through.
TSealedStatus OpenSealedStream(std::span<const std::uint8_t> keyBytes, std::span<const std::uint8_t> header,
                               const TSealedIV& iv, std::span<const std::uint8_t> tag,
                               const TCiphertextReading& ciphertext, const TCryptoEngines& engines,
                               const std::function<bool(TSealedKind, std::uint64_t)>& begin,
                               const TPlainPieces& plaintext, std::string_view fileName);

} // namespace corvane
