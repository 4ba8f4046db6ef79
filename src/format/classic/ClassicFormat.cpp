// SPDX-License-Identifier: MIT
#include "ClassicFormat.h"

#include "Bytes.h"
#include "PascalReader.h"
#include "PascalWriter.h"

#include "Wipe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace corvane {
namespace {

// Encrypts a message into the Pascal constant T and decrypts it again, piece by piece in both
// directions. Encrypt gives a TClassicMessage, whose WriteDeclaration runs the encryption into a
// sink; Read goes through the constant once and gives a TClassicDeclaration, whose Open runs the
// decryption into the caller's sink or into the opened source. Both directions derive the same key
// schedule with ExpandKey and start from an all-zero chaining block that they carry from piece to
// piece. These objects refer to the reader, key text or constants they were made from, which must
// outlive them.
constexpr std::string_view CiphertextName = "T";
constexpr std::array<std::string_view, 1> Names = {CiphertextName};

// The digest words, first byte most significant, are the cipher key words
// as they stand: the key is the conventional 32-byte digest.
void ExpandKey(TAESExpandedKey& expandedKey, std::string_view key, const TCryptoEngines& engines)
{
    // The digest decrypts as well as the key itself does, so it is held as a secret too and not
    // left in a plain local.
    const platform::TSecret<TSHA256Digest> digest(SHA256Digest(AsBytes(key), engines.sha256));
    AESExpandKey(expandedKey, *digest);
}

class TClassicMessage final : public TEncryptedMessage {
public:
    // FRan starts as the engine asked for, so that EngineRan has an answer before anything is
    // written; WriteDeclaration then replaces it with the engine the encryption reports.
    TClassicMessage(TMessageReader& message, std::string_view key, const TCryptoEngines& engines)
        : FMessage(message), FKey(key), FEngines(engines), FRan(engines.aes)
    {}
    void WriteDeclaration(TTextSink& sink, TLineBreak lineBreak) override
    {
        FRan = BuildCiphertextDeclaration(FMessage, FKey, lineBreak, sink, FEngines);
    }
    TAESEngine EngineRan() const noexcept override { return FRan; }

private:
    TMessageReader& FMessage;
    // A view, not a copy: the key's characters must stay in place for as long as WriteDeclaration
    // may be called, since each call derives the schedule from them again.
    std::string_view FKey;
    TCryptoEngines FEngines;
    TAESEngine FRan;
};

class TClassicDeclaration final : public TReadDeclaration {
public:
    explicit TClassicDeclaration(const TPascalConstants& constants) : FConstants(constants) {}
    // Nothing is kept: the same message under the same key is the same.
    std::unique_ptr<TEncryptedMessage> EncryptAsWritten(const TPayload& payload, std::string_view key,
                                                        const TFormatOptions*,
                                                        const TCryptoEngines& engines) const override
    {
        return std::make_unique<TClassicMessage>(*payload.message, key, engines);
    }
    TOpenedSource Open(std::string_view trimmedKey, const TCryptoEngines& engines,
                       const TMessageOutput& output) const override
    {
        TOpenedSource opened;
        // Set before output is called, so that the callback can see the format when it chooses a
        // sink.
        opened.format = &ClassicFormat();
        TTextSink* sink = output ? output(opened) : nullptr;
        // Bound to opened.message, but used only when there is no sink; with one, the returned
        // message stays empty.
        TSecretStringSink held(opened.message);
        DecryptClassic([&](const TBlockPieces& pieces) { FConstants.ReadBlocks(CiphertextName, pieces); }, trimmedKey,
                       sink != nullptr ? *sink : static_cast<TTextSink&>(held), engines);
        return opened;
    }

private:
    const TPascalConstants& FConstants;
};

class TClassicFormat final : public TFormat {
public:
    std::string_view Placeholder() const noexcept override { return ClassicPlaceholder; }
    bool PlaceholderOnce() const noexcept override { return false; }
    TShippedTemplates Templates() const noexcept override { return {"corvane.dat", "corvane-unit.dat"}; }
    TTextEncoding Encoding() const noexcept override { return TTextEncoding::SystemText; }
    TPayloadKind PayloadKind(const TFormatOptions*) const override { return TPayloadKind::Text; }
    std::unique_ptr<TFormatOptions> OptionsFor(TPayloadKind, std::uint32_t) const override { return nullptr; }
    bool ChecksKey() const noexcept override { return false; }
    std::string_view WhatItHolds() const noexcept override { return "a message"; }
    std::size_t RandomSize() const noexcept override { return 0; }
    bool HoldsMessage() const noexcept override { return false; }
    // Empty because T cannot tell this format from others: the sealed format declares a T as well.
    std::span<const std::string_view> OwnConstants() const noexcept override { return {}; }
    std::span<const std::string_view> Constants() const noexcept override { return Names; }

    std::unique_ptr<TEncryptedMessage> Encrypt(const TPayload& payload, std::string_view key, const TFormatOptions*,
                                               std::span<const std::uint8_t>,
                                               const TCryptoEngines& engines) const override
    {
        return std::make_unique<TClassicMessage>(*payload.message, key, engines);
    }

    std::unique_ptr<TReadDeclaration> Read(const TPascalConstants& constants, std::string_view,
                                           std::uint32_t) const override
    {
        // Read through once, so that a damaged file is told before any key
        // is asked for.
        constants.ReadBlocks(CiphertextName, [](std::span<const std::uint8_t>) {});
        return std::make_unique<TClassicDeclaration>(constants);
    }
};

} // namespace

const TFormat& ClassicFormat() noexcept
{
    static const TClassicFormat format;
    return format;
}

TAESEngine BuildCiphertextDeclaration(TMessageReader& message, std::string_view key, TLineBreak lineBreak,
                                      TTextSink& sink, const TCryptoEngines& engines)
{
    platform::TSecret<TAESExpandedKey> schedule;
    ExpandKey(*schedule, key, engines);
    const TAESExpandedKey& expandedKey = *schedule;
    const std::uint64_t size = message.Size();
    // Rounded up to whole blocks: 17 bytes give (17 + 15) / 16 = 2 blocks, while 16 bytes give
    // exactly 1, with no extra block of padding.
    const std::uint64_t blockCount = (size + AESBlockSize - 1) / AESBlockSize;
    TBlockArrayWriter out(CiphertextName, blockCount, lineBreak, sink);

    // Buffers for one piece, or for the whole message when it is smaller,
    // left uninitialised: every byte is written before it is read. They hold
    // the message: wiped however this ends. Allocated here, their size is
    // known to the compiler, so that the copy between them stays fortified.
    constexpr std::size_t PieceBlocks = TBlockArrayWriter::MaxPieceBlocks;
    // The smaller value is taken in 64 bits and only then narrowed, so a huge block count cannot
    // be cut short by the cast. Counting in whole blocks also leaves room for the zeros that fill
    // the last one.
    const auto bufferBlocks = static_cast<std::size_t>(std::min<std::uint64_t>(PieceBlocks, blockCount));
    const std::size_t bufferSize = bufferBlocks * AESBlockSize;
    const auto plainBuffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    const auto blockBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(bufferSize);
    const TWipeOnExit wipePlain(std::as_writable_bytes(std::span(plainBuffer.get(), bufferSize)));
    const TWipeOnExit wipeBlocks(std::as_writable_bytes(std::span(blockBuffer.get(), bufferSize)));
    char* const plain = plainBuffer.get();
    std::uint8_t* const blocks = blockBuffer.get();
    TAESState chain{}; // the all-zero initial vector
    TAESEngine ran = engines.aes;
    // Each step is a whole number of blocks, so only the last piece can end inside one. A message
    // of 40 bytes has 3 blocks and a 48-byte buffer: count is 40, pieceBlocks is 3 and 8 zeros are
    // added.
    for (std::uint64_t offset = 0; offset < size; offset += bufferBlocks * AESBlockSize) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(bufferBlocks * AESBlockSize, size - offset));
        message.ReadAt(offset, std::span(plain, count));
        const std::size_t pieceBlocks = (count + AESBlockSize - 1) / AESBlockSize;
        std::memcpy(blocks, plain, count);
        // The last block filled with zeros.
        std::fill(blocks + count, blocks + pieceBlocks * AESBlockSize, std::uint8_t{0});
        const std::span piece(blocks, pieceBlocks * AESBlockSize);
        // The chain lives outside the loop, so that the pieces join into one CBC sequence;
        // starting it anew for each piece would make the ciphertext depend on the buffer size.
        ran = AESEncryptCBC(engines.aes, expandedKey, chain, piece);
        out.Write(piece);
    }
    return ran;
}

void DecryptClassic(const std::function<void(const TBlockPieces&)>& ciphertext, std::string_view key,
                    TTextSink& plaintext, const TCryptoEngines& engines)
{
    platform::TSecret<TAESExpandedKey> schedule;
    ExpandKey(*schedule, key, engines);
    TAESState chain{};
    // The generated program drops every 0x00 at the end: so does this, the
    // zeros held back, as a count, until a byte follows them.
    static constexpr std::array<char, 4096> Zeros{};
    // Kept across pieces, because a run of zeros may begin in one piece and go on through the
    // next.
    std::uint64_t zeros = 0;
    platform::TSecretString piece;
    ciphertext([&](std::span<const std::uint8_t> blocks) {
        // The blocks are read-only, so they are copied and decrypted in place in the copy, which
        // is a secret string because it then holds plaintext.
        piece.assign(reinterpret_cast<const char*>(blocks.data()), blocks.size());
        AESDecryptCBC(engines.aes, *schedule, chain, AsWritableBytes(piece));
        // For a piece of nothing but zeros find_last_not_of gives npos, and npos + 1 wraps to 0:
        // nothing is kept and the whole piece joins the count.
        const std::size_t kept = piece.find_last_not_of('\0') + 1;
        if (kept > 0) {
            // A byte other than zero follows, so the zeros held back belong to the message and go
            // out first. 5000 of them are appended as 4096 and then 904.
            for (; zeros > 0; zeros -= std::min<std::uint64_t>(zeros, Zeros.size())) {
                plaintext.Append(std::string_view(
                    Zeros.data(), static_cast<std::size_t>(std::min<std::uint64_t>(zeros, Zeros.size()))));
            }
            plaintext.Append(std::string_view(piece).substr(0, kept));
        }
        // Zeros still counted after the last piece are never appended, which is how the filling
        // disappears. Zero bytes that ended the message itself go with it, as nothing tells the
        // two apart.
        zeros += piece.size() - kept;
    });
}

} // namespace corvane
