// SPDX-License-Identifier: MIT
// The sealed format (docs/sealed-format.md): a sealed message (Sealed.h) as
// four typed constants, each byte array on a line of its own and T as the
// classic format writes it, but holding the sealed ciphertext:
//   SealHeader: array[0..24] of Byte = (n,...);<br>SealIV: array[0..15] of
//   Byte = (...);<br>SealTag: array[0..31] of Byte = (...);<br>T: ...;
// Filled in at "$MENSAJESELLADO$", once per template. Texts are UTF-8 on
// every system.
#pragma once

#include "Format.h"
#include "Sealed.h"
#include "SealedStream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace corvane {

class TPascalConstants;

const TFormat& SealedFormat() noexcept;

// The placeholder of a sealed declaration.
inline constexpr std::string_view SealedPlaceholder = "$MENSAJESELLADO$";

// The PBKDF2 iterations of a sealed message unless told otherwise, and the
// count below which a guess is cheap enough to warn of.
inline constexpr std::uint32_t DefaultSealedIterations = 600'000;
inline constexpr std::uint32_t CheapSealedIterations = 100'000;

struct TSealedOptions final : TFormatOptions {
    // The message's bytes exactly as they are: no trimming, any bytes.
    bool binary = false;
    std::uint32_t iterations = DefaultSealedIterations;
};

// The random bytes of each sealing: the salt, then the initial vector.
inline constexpr std::size_t SealedRandomSize = std::tuple_size_v<TSealedSalt> + std::tuple_size_v<TSealedIV>;

// Writes the four constants, the lines separated by lineBreak, no final
// one, the ciphertext as it is produced.
void WriteSealedDeclaration(TSealedStream& sealed, TLineBreak lineBreak, TTextSink& sink);

// The four constants as a file declares them, read and checked: a header
// of a later version, or one asking for more than maxIterations, refused
// as TPascalConstants refuses. A header that is not version 1's is given
// as it is, to fail the tag as a wrong key does. The ciphertext is not
// held: it is read again from the constants, which stay referenced.
struct TSealedConstants {
    std::vector<std::uint8_t> header;
    TSealedIV iv;
    TSealedTag tag;
    const TPascalConstants* constants = nullptr;
    // Hands the ciphertext over in pieces, as the file declares it.
    void ReadCiphertext(const TBlockPieces& pieces) const;
};
TSealedConstants ReadSealedConstants(const TPascalConstants& constants, std::uint32_t maxIterations);

// Opens the sealed constants under the key (OpenSealedStream): once the
// tag is checked, opened's key match, kind and iterations are filled and
// begin is asked, with the plaintext's size, whether to go on; then the
// plaintext is handed to plaintext. Gives opened.keyMatched; opened is left
// as it was when the key did not open the file or begin refused.
bool OpenSealedConstants(const TSealedConstants& read, std::string_view trimmedKey, const TCryptoEngines& engines,
                         TOpenedSource& opened, const std::function<bool(std::uint64_t)>& begin,
                         const TPlainPieces& plaintext, std::string_view displayName);

// The salt and the initial vector out of the SealedRandomSize random bytes
// of a sealing. Throws std::invalid_argument for any other count.
struct TSealedRandom {
    TSealedSalt salt;
    TSealedIV iv;
};
TSealedRandom SplitSealedRandom(std::span<const std::uint8_t> random);

// The kind a sealed file's header declares; nothing when it declares no
// header or one that is not version 1's.
std::optional<TPayloadKind> DeclaredSealedKind(const TPascalConstants& constants);

// A payload sealed under keys derived once, as the sealed and the set
// formats write it; Renew seals it again under a fresh initial vector with
// the same salt and keys. The payload is sealed when the declaration is
// first written (so that a file it was checked against is let go of first),
// read twice for each sealing and never held (TSealedStream).
class TSealing final : public TEncryptedMessage {
public:
    // Under the salt and initial vector of random (SealedRandomSize bytes).
    static std::unique_ptr<TSealing> Afresh(TMessageReader& payload, std::string_view key, TPayloadKind kind,
                                            std::uint32_t iterations, std::span<const std::uint8_t> random,
                                            const TCryptoEngines& engines);
    // Under the salt and initial vector a file was written with, when its
    // header is version 1's of this kind and cost and its tag checks under
    // the key; nothing otherwise (after one derivation when the header
    // matches).
    static std::unique_ptr<TSealing> AsWritten(TMessageReader& payload, std::string_view key, TPayloadKind kind,
                                               std::uint32_t iterations, const TSealedConstants& file,
                                               const TCryptoEngines& engines);

    void WriteDeclaration(TTextSink& sink, TLineBreak lineBreak) override;
    TAESEngine EngineRan() const noexcept override;
    void Renew(std::span<const std::uint8_t> random) override;

private:
    TSealing(TMessageReader& payload, std::string_view key, TPayloadKind kind, std::uint32_t iterations,
             const TSealedSalt& salt, const TCryptoEngines& engines);
    TMessageReader& FPayload;
    TCryptoEngines FEngines;
    platform::TSecret<TSealedKeys> FKeys;
    TSealedHeader FHeader;
    TSealedIV FIV{};
    std::optional<TSealedStream> FStream;
};

// The constants' names, in the order they are declared.
std::span<const std::string_view> SealedConstantNames() noexcept;

} // namespace corvane
