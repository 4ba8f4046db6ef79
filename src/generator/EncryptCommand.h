// SPDX-License-Identifier: MIT
// The encrypt command: message and key text in, the ciphertext as a Pascal
// typed-constant declaration out, whole or in pieces.
#pragma once

#include "AESCBC.h"
#include "Sealed.h"
#include "TextSink.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// A trimmed, non-empty message that can be read from any offset, so that
// its declaration can be written more than once without holding it.
class TMessageReader {
public:
    virtual ~TMessageReader() = default;
    virtual std::uint64_t Size() const = 0;
    // Fills buffer from offset; buffer.size() never reaches past Size().
    virtual void ReadAt(std::uint64_t offset, std::span<char> buffer) = 0;
};

// A message already in memory.
class TMemoryMessage final : public TMessageReader {
public:
    explicit TMemoryMessage(std::string_view text) noexcept : FText(text) {}
    std::uint64_t Size() const override { return FText.size(); }
    void ReadAt(std::uint64_t offset, std::span<char> buffer) override;

private:
    std::string_view FText;
};

// A message held in memory, without its leading and trailing bytes
// 0x00..0x20: a typed text, or a stream that cannot be read twice.
class THeldMessage final : public TMessageReader {
public:
    explicit THeldMessage(std::string bytes);
    // FMessage views FBytes, whose short texts live inside the object.
    THeldMessage(const THeldMessage&) = delete;
    THeldMessage& operator=(const THeldMessage&) = delete;
    std::uint64_t Size() const override { return FMessage.Size(); }
    void ReadAt(std::uint64_t offset, std::span<char> buffer) override { FMessage.ReadAt(offset, buffer); }

private:
    std::string FBytes;
    TMemoryMessage FMessage;
};

// Writes the declaration of a trimmed, non-empty message under a trimmed,
// non-empty key to sink:
//   T: array[0..B-1] of TAESState = (<br>((b0,b1,b2,b3),(...),(...),(...)),<br>...);
// one line per block, the lines separated by lineBreak, no final line break.
// The message is encrypted with AES-256-CBC, zero IV and zero-filled last
// block, under the SHA-256 digest of the key. Gives the engine that ran (a
// supported one). Throws what the reader or the sink throw.
TAESEngine WriteCiphertextDeclaration(TMessageReader& message, std::string_view key, std::string_view lineBreak,
                                TTextSink& sink, TAESEngine engine = BestAESEngine());

// Writes a sealed message as its four typed constants, each byte array on a
// line of its own and T as WriteCiphertextDeclaration writes it, but
// holding the sealed ciphertext:
//   SealHeader: array[0..24] of Byte = (n,...);<br>SealIV: array[0..15] of
//   Byte = (...);<br>SealTag: array[0..31] of Byte = (...);<br>T: ...;
// The lines separated by lineBreak (at most two bytes), no final one.
void WriteSealedDeclaration(const TSealedMessage& sealed, std::string_view lineBreak, TTextSink& sink);

} // namespace corvane
