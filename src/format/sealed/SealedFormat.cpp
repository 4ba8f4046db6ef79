// SPDX-License-Identifier: MIT
#include "SealedFormat.h"

#include "Bytes.h"
#include "CorvaneError.h"
#include "PascalReader.h"
#include "PascalWriter.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

namespace corvane {
namespace {

// Writes and reads sealed messages as four Pascal constants: header, initial vector, tag and
// ciphertext. To encrypt, a TSealing derives its keys when it is made, either with fresh random
// bytes or with the salt and vector of an existing file, and its stream then feeds
// WriteSealedDeclaration. To open, ReadSealedConstants checks the constants and hands them to a
// TSealedDeclaration, and OpenSealedConstants decrypts them into a sink or the opened source. The
// ciphertext is not kept in memory but read again from the constants on each pass, so the
// constants must outlive what was read from them.
constexpr std::string_view HeaderName = "SealHeader";
constexpr std::string_view IVName = "SealIV";
constexpr std::string_view TagName = "SealTag";
constexpr std::string_view CiphertextName = "T";
// Any one of its own constants makes a file sealed, so that one whose
// header was lost is not read as a classic one.
constexpr std::array<std::string_view, 3> OwnNames = {HeaderName, IVName, TagName};
constexpr std::array<std::string_view, 4> Names = {HeaderName, IVName, TagName, CiphertextName};

// What the methods below fall back on when they are called without options.
const TSealedOptions DefaultOptions;

class TSealedDeclaration final : public TReadDeclaration {
public:
    TSealedDeclaration(TSealedConstants read, std::string_view displayName)
        : FRead(std::move(read)), FDisplayName(displayName)
    {}

    std::unique_ptr<TEncryptedMessage> EncryptAsWritten(const TPayload& payload, std::string_view key,
                                                        const TFormatOptions* options,
                                                        const TCryptoEngines& engines) const override
    {
        // The options tell which kind and cost are wanted now; AsWritten compares them with the
        // file's and gives null when they differ, so the caller must be ready for no message.
        const TSealedOptions& own = OptionsOr(options, DefaultOptions);
        return TSealing::AsWritten(*payload.message, key, SealedFormat().PayloadKind(&own), own.iterations, FRead,
                                   engines);
    }

    TOpenedSource Open(std::string_view trimmedKey, const TCryptoEngines& engines,
                       const TMessageOutput& output) const override
    {
        TOpenedSource opened;
        opened.format = &SealedFormat();
        TTextSink* sink = nullptr;
        OpenSealedConstants(
            FRead, trimmedKey, engines, opened,
            [&](std::uint64_t size) {
                // By the time this runs, opened already has its key match, kind and iterations, so
                // output can choose a sink by them.
                sink = output ? output(opened) : nullptr;
                if (sink == nullptr) {
                    // The size is known before the first piece, so the string is given its room at
                    // once instead of growing piece by piece.
                    opened.message.reserve(static_cast<std::size_t>(size));
                }
                return true;
            },
            [&](std::span<const std::uint8_t> piece) {
                const std::string_view bytes(reinterpret_cast<const char*>(piece.data()), piece.size());
                if (sink != nullptr) {
                    sink->Append(bytes);
                } else {
                    opened.message += bytes;
                }
            },
            FDisplayName);
        return opened;
    }

private:
    TSealedConstants FRead;
    // An owned copy, because Read is given only a view of the name and the declaration may be
    // opened later.
    std::string FDisplayName;
};

class TSealedFormat final : public TFormat {
public:
    std::string_view Placeholder() const noexcept override { return SealedPlaceholder; }
    bool PlaceholderOnce() const noexcept override { return true; }
    TShippedTemplates Templates() const noexcept override { return {"corvane-sealed.dat", "corvane-sealed-unit.dat"}; }
    TTextEncoding Encoding() const noexcept override { return TTextEncoding::Utf8; }
    TPayloadKind PayloadKind(const TFormatOptions* options) const override
    {
        return OptionsOr(options, DefaultOptions).binary ? TPayloadKind::Binary : TPayloadKind::Text;
    }
    std::uint32_t Iterations(const TFormatOptions* options) const override
    {
        return OptionsOr(options, DefaultOptions).iterations;
    }
    std::unique_ptr<TFormatOptions> OptionsFor(TPayloadKind kind, std::uint32_t iterations) const override
    {
        auto options = std::make_unique<TSealedOptions>();
        options->binary = kind == TPayloadKind::Binary;
        options->iterations = iterations;
        return options;
    }
    bool ChecksKey() const noexcept override { return true; }
    std::string_view WhatItHolds() const noexcept override { return "a sealed message"; }
    std::size_t RandomSize() const noexcept override { return SealedRandomSize; }
    bool HoldsMessage() const noexcept override { return true; }
    std::span<const std::string_view> OwnConstants() const noexcept override { return OwnNames; }
    // A sealed file whose header holds no set; one whose header cannot be
    // read is this format's too, whose reader says what is wrong with it.
    bool Identifies(const TPascalConstants& constants) const override
    {
        // A header that cannot be read gives an empty optional, which compares unequal to Set, so
        // such a file is still claimed here.
        return TFormat::Identifies(constants) && DeclaredSealedKind(constants) != TPayloadKind::Set;
    }
    std::span<const std::string_view> Constants() const noexcept override { return Names; }

    std::unique_ptr<TEncryptedMessage> Encrypt(const TPayload& payload, std::string_view key,
                                               const TFormatOptions* options, std::span<const std::uint8_t> random,
                                               const TCryptoEngines& engines) const override
    {
        return TSealing::Afresh(*payload.message, key, PayloadKind(options), Iterations(options), random, engines);
    }

    std::unique_ptr<TReadDeclaration> Read(const TPascalConstants& constants, std::string_view displayName,
                                           std::uint32_t maxIterations) const override
    {
        return std::make_unique<TSealedDeclaration>(ReadSealedConstants(constants, maxIterations), displayName);
    }
};

} // namespace

const TFormat& SealedFormat() noexcept
{
    static const TSealedFormat format;
    return format;
}

TSealedRandom SplitSealedRandom(std::span<const std::uint8_t> random)
{
    // The exact size matters: the second copy runs to the end of random, and more bytes would
    // write past the initial vector.
    if (random.size() != SealedRandomSize) {
        throw std::invalid_argument("the random bytes of a sealing are not a salt and an initial vector");
    }
    TSealedRandom split;
    const auto ivStart = random.begin() + static_cast<std::ptrdiff_t>(split.salt.size());
    // The salt comes first: bytes 0 to 15 go to it and the rest to the initial vector.
    std::copy(random.begin(), ivStart, split.salt.begin());
    std::copy(ivStart, random.end(), split.iv.begin());
    return split;
}

std::optional<TPayloadKind> DeclaredSealedKind(const TPascalConstants& constants)
{
    // An absent header and an unreadable one both give nothing, so a caller that must tell them
    // apart has to ask Declares itself.
    if (!constants.Declares(HeaderName)) {
        return std::nullopt;
    }
    try {
        const std::optional<TSealedHeaderFields> fields = ReadSealedHeader(constants.ReadBytes(HeaderName));
        return fields ? std::optional(fields->kind) : std::nullopt;
    } catch (const TCorvaneError&) {
        return std::nullopt; // ReadSealedConstants says what is wrong
    }
}

// Runs the whole key derivation, the slow step, once for the life of the object. FIV is not set
// here: Afresh and AsWritten must set it before the first WriteDeclaration.
TSealing::TSealing(TMessageReader& payload, std::string_view key, TPayloadKind kind, std::uint32_t iterations,
                   const TSealedSalt& salt, const TCryptoEngines& engines)
    : FPayload(payload), FEngines(engines), FHeader(SealedHeaderFor(kind, iterations, salt))
{
    DeriveSealedKeys(*FKeys, AsBytes(key), iterations, salt, engines.sha256);
}

std::unique_ptr<TSealing> TSealing::Afresh(TMessageReader& payload, std::string_view key, TPayloadKind kind,
                                           std::uint32_t iterations, std::span<const std::uint8_t> random,
                                           const TCryptoEngines& engines)
{
    // Refused before any key is derived, since ReadSealedHeader turns down a header with 0
    // iterations and the result could not be opened.
    if (iterations == 0) {
        throw std::invalid_argument("a sealing takes at least one iteration");
    }
    const TSealedRandom split = SplitSealedRandom(random);
    std::unique_ptr<TSealing> sealing(new TSealing(payload, key, kind, iterations, split.salt, engines));
    sealing->FIV = split.iv;
    return sealing;
}

std::unique_ptr<TSealing> TSealing::AsWritten(TMessageReader& payload, std::string_view key, TPayloadKind kind,
                                              std::uint32_t iterations, const TSealedConstants& file,
                                              const TCryptoEngines& engines)
{
    // Seals again with the file's own salt and initial vector, so that an unchanged payload under
    // the same key gives the same declaration. Gives null when the file's header, kind, cost or
    // key does not fit.
    const std::optional<TSealedHeaderFields> fields = ReadSealedHeader(file.header);
    // Compared before the derivation, so that a file sealed as text when binary is wanted, or at
    // another cost, is turned down without a PBKDF2 run.
    if (!fields || fields->kind != kind || fields->iterations != iterations) {
        return nullptr;
    }
    std::unique_ptr<TSealing> sealing(new TSealing(payload, key, kind, iterations, fields->salt, engines));
    // A matching tag shows that the key is the one the file was sealed with and that the file is
    // intact; only then is its initial vector taken over.
    if (!SealedTagMatches(
            *sealing->FKeys, file.header, file.iv, file.tag,
            [&](const TBlockPieces& pieces) { file.ReadCiphertext(pieces); }, engines.sha256)) {
        return nullptr;
    }
    sealing->FIV = file.iv;
    return sealing;
}

void TSealing::WriteDeclaration(TTextSink& sink, TLineBreak lineBreak)
{
    // Built at the first write and not in the constructor, because the stream takes FIV, which is
    // set later. Further writes use the same stream until Renew drops it.
    if (!FStream) {
        FStream.emplace(FPayload, *FKeys, FHeader, FIV, FEngines);
    }
    WriteSealedDeclaration(*FStream, lineBreak, sink);
}

TAESEngine TSealing::EngineRan() const noexcept
{
    // Worked out from what the machine supports and not recorded from a run, so the answer is the
    // same before and after writing.
    return AESEngineSupported(FEngines.aes) ? FEngines.aes : TAESEngine::Portable;
}

void TSealing::Renew(std::span<const std::uint8_t> random)
{
    // Only the new initial vector is taken. The new salt is left aside, because the keys and the
    // header already made depend on the old one; random must still be of full size.
    FIV = SplitSealedRandom(random).iv;
    // The stream was built with the old vector, so the next WriteDeclaration has to build another.
    // A wrong size throws in the line above, before anything has changed.
    FStream.reset();
}

TSealedConstants ReadSealedConstants(const TPascalConstants& constants, std::uint32_t maxIterations)
{
    TSealedConstants read;
    read.header = constants.ReadBytes(HeaderName);
    // Read at whatever length they have; their sizes are judged only after the version is known.
    const std::vector<std::uint8_t> iv = constants.ReadBytes(IVName);
    const std::vector<std::uint8_t> tag = constants.ReadBytes(TagName);
    // Read through once, so that a damaged file is told before any key is
    // asked for.
    constants.ReadBlocks(CiphertextName, [](std::span<const std::uint8_t>) {});
    // A pointer and not a copy: ReadCiphertext follows it, so the constants must still exist when
    // the message is opened or sealed again.
    read.constants = &constants;

    // The version before the sizes: another version may size its IV and
    // tag otherwise. Any other header that is not version 1's is a damaged
    // one, which fails the tag as a wrong key does, as in the generated
    // program.
    const std::optional<TSealedHeaderFields> fields = ReadSealedHeader(read.header);
    if (!fields && IsLaterSealedVersion(read.header)) {
        constants.RefuseToOpen(TReaderReason::LaterVersion);
    }
    // The count comes from the file and decides how long PBKDF2 runs, so it is held against the
    // caller's bound before any key is derived. A count equal to the bound passes.
    if (fields && fields->iterations > maxIterations) {
        constants.RefuseToOpen(
            TFailure{TFailureKind::IterationsOverBound, {}, fields->iterations, maxIterations, {}, {}});
    }
    read.iv = constants.FixedBytes<std::tuple_size_v<TSealedIV>>(IVName, iv);
    read.tag = constants.FixedBytes<std::tuple_size_v<TSealedTag>>(TagName, tag);
    return read;
}

void TSealedConstants::ReadCiphertext(const TBlockPieces& pieces) const
{
    constants->ReadBlocks(CiphertextName, pieces);
}

bool OpenSealedConstants(const TSealedConstants& read, std::string_view trimmedKey, const TCryptoEngines& engines,
                         TOpenedSource& opened, const std::function<bool(std::uint64_t)>& begin,
                         const TPlainPieces& plaintext, std::string_view displayName)
{
    // Kept because the callback below overwrites both fields before the final status is known.
    const TPayloadKind kindBefore = opened.kind;
    const std::uint32_t iterationsBefore = opened.iterations;
    const TSealedStatus status = OpenSealedStream(
        AsBytes(trimmedKey), read.header, read.iv, read.tag,
        [&](const TBlockPieces& pieces) { read.ReadCiphertext(pieces); }, engines,
        [&](TSealedKind kind, std::uint64_t plainSize) {
            // Filled in before begin is called, as begin may pass opened on to a caller that picks
            // a sink by these fields.
            opened.keyMatched = true;
            opened.kind = kind;
            opened.iterations = ReadSealedHeader(read.header)->iterations;
            return begin(plainSize);
        },
        plaintext, displayName);
    // Any other status puts the three fields back, so that a refused attempt leaves no kind or
    // cost behind and the same opened source can be tried with another key.
    if (status != TSealedStatus::Opened) {
        opened.keyMatched = false;
        opened.kind = kindBefore;
        opened.iterations = iterationsBefore;
    }
    return opened.keyMatched;
}

std::span<const std::string_view> SealedConstantNames() noexcept
{
    return Names;
}

void WriteSealedDeclaration(TSealedStream& sealed, TLineBreak lineBreak, TTextSink& sink)
{
    // The order is fixed by the format of the declaration: the tag covers the ciphertext yet
    // stands before it, so the stream must supply it before WriteCiphertext is called.
    WriteByteArray(HeaderName, sealed.Header(), lineBreak, sink);
    WriteByteArray(IVName, sealed.IV(), lineBreak, sink);
    WriteByteArray(TagName, sealed.Tag(), lineBreak, sink);
    // Each piece of ciphertext goes to the writer in one Write, so a larger SealedPieceSize must
    // not compile unless the writer's limit grows with it.
    static_assert(SealedPieceSize <= TBlockArrayWriter::MaxPieceBlocks * AESBlockSize);
    // The division leaves no remainder, as the ciphertext is whole blocks: a payload of 20 bytes
    // is padded to 32, which gives 2 blocks.
    TBlockArrayWriter out(CiphertextName, sealed.CiphertextSize() / AESBlockSize, lineBreak, sink);
    sealed.WriteCiphertext([&](std::span<const std::uint8_t> blocks) { out.Write(blocks); });
}

} // namespace corvane
