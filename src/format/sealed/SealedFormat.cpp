// SPDX-License-Identifier: MIT
#include "SealedFormat.h"

#include "Bytes.h"
#include "PascalReader.h"
#include "PascalWriter.h"

#include <algorithm>
#include <array>
#include <memory>

namespace corvane {
namespace {

constexpr std::string_view HeaderName = "SealHeader";
constexpr std::string_view IVName = "SealIV";
constexpr std::string_view TagName = "SealTag";
constexpr std::string_view CiphertextName = "T";
// Any one of its own constants makes a file sealed, so that one whose
// header was lost is not read as a classic one.
constexpr std::array<std::string_view, 3> OwnNames = {HeaderName, IVName, TagName};
constexpr std::array<std::string_view, 4> Names = {HeaderName, IVName, TagName, CiphertextName};

class TSealedEncryption final : public TEncryptedMessage {
public:
    TSealedEncryption(TMessageReader& payload, std::string_view key, TPayloadKind kind, std::uint32_t iterations,
                      std::span<const std::uint8_t> random, const TCryptoEngines& engines)
        : FRandom(SplitSealedRandom(random)),
          FStream(payload, AsBytes(key), kind, iterations, FRandom.salt, FRandom.iv, engines)
    {}
    void WriteDeclaration(TTextSink& sink, TLineBreak lineBreak) override
    {
        WriteSealedDeclaration(FStream, lineBreak, sink);
    }
    TAESEngine EngineRan() const noexcept override { return FStream.EngineRan(); }

private:
    TSealedRandom FRandom;
    TSealedStream FStream;
};

class TSealedDeclaration final : public TReadDeclaration {
public:
    TSealedDeclaration(TSealedConstants read, std::string_view displayName)
        : FRead(std::move(read)), FDisplayName(displayName)
    {}

    std::optional<std::vector<std::uint8_t>> RandomFor(const TPayloadOptions& options) const override
    {
        return SealedRandomFor(FRead.header, FRead.iv, options);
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
                sink = output ? output(opened) : nullptr;
                if (sink == nullptr) {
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
    std::string FDisplayName;
};

class TSealedFormat final : public TFormat {
public:
    std::string_view Placeholder() const noexcept override { return "$MENSAJESELLADO$"; }
    bool PlaceholderOnce() const noexcept override { return true; }
    TTextEncoding Encoding() const noexcept override { return TTextEncoding::Utf8; }
    bool TakesBytes() const noexcept override { return true; }
    std::size_t RandomSize() const noexcept override { return SealedRandomSize; }
    bool HoldsMessage() const noexcept override { return true; }
    std::span<const std::string_view> OwnConstants() const noexcept override { return OwnNames; }
    std::span<const std::string_view> Constants() const noexcept override { return Names; }

    std::unique_ptr<TEncryptedMessage> Encrypt(TMessageReader& message, std::string_view key,
                                               const TPayloadOptions& options, std::span<const std::uint8_t> random,
                                               const TCryptoEngines& engines) const override
    {
        return std::make_unique<TSealedEncryption>(message, key, options.kind, options.iterations, random, engines);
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
    if (random.size() != SealedRandomSize) {
        throw std::invalid_argument("the random bytes of a sealing are not a salt and an initial vector");
    }
    TSealedRandom split;
    const auto ivStart = random.begin() + static_cast<std::ptrdiff_t>(split.salt.size());
    std::copy(random.begin(), ivStart, split.salt.begin());
    std::copy(ivStart, random.end(), split.iv.begin());
    return split;
}

std::optional<std::vector<std::uint8_t>> SealedRandomFor(std::span<const std::uint8_t> header, const TSealedIV& iv,
                                                         const TPayloadOptions& options)
{
    const std::optional<TSealedHeaderFields> fields = ReadSealedHeader(header);
    if (!fields || fields->kind != options.kind || fields->iterations != options.iterations) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> random(fields->salt.begin(), fields->salt.end());
    random.insert(random.end(), iv.begin(), iv.end());
    return random;
}

TSealedConstants ReadSealedConstants(const TPascalConstants& constants, std::uint32_t maxIterations)
{
    TSealedConstants read;
    read.header = constants.ReadBytes(HeaderName);
    const std::vector<std::uint8_t> iv = constants.ReadBytes(IVName);
    const std::vector<std::uint8_t> tag = constants.ReadBytes(TagName);
    // Read through once, so that a damaged file is told before any key is
    // asked for.
    constants.ReadBlocks(CiphertextName, [](std::span<const std::uint8_t>) {});
    read.constants = &constants;

    // The version before the sizes: another version may size its IV and
    // tag otherwise. Any other header that is not version 1's is a damaged
    // one, which fails the tag as a wrong key does, as in the generated
    // program.
    const std::optional<TSealedHeaderFields> fields = ReadSealedHeader(read.header);
    if (!fields && IsLaterSealedVersion(read.header)) {
        constants.RefuseToOpen("its sealed header is of a later version");
    }
    if (fields && fields->iterations > maxIterations) {
        constants.RefuseToOpen("its sealed header asks for " + std::to_string(fields->iterations) +
                               " iterations; --open stops at " + std::to_string(maxIterations));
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
    const TOpenedSource before = {opened.format, opened.keyMatched, opened.kind, {}, {}, opened.iterations};
    const TSealedStatus status = OpenSealedStream(
        AsBytes(trimmedKey), read.header, read.iv, read.tag,
        [&](const TBlockPieces& pieces) { read.ReadCiphertext(pieces); }, engines,
        [&](TSealedKind kind, std::uint64_t plainSize) {
            opened.keyMatched = true;
            opened.kind = kind;
            opened.iterations = ReadSealedHeader(read.header)->iterations;
            return begin(plainSize);
        },
        plaintext, displayName);
    if (status != TSealedStatus::Opened) {
        opened.keyMatched = false;
        opened.kind = before.kind;
        opened.iterations = before.iterations;
    }
    return opened.keyMatched;
}

std::span<const std::string_view> SealedConstantNames() noexcept
{
    return Names;
}

void WriteSealedDeclaration(TSealedStream& sealed, TLineBreak lineBreak, TTextSink& sink)
{
    WriteByteArray(HeaderName, sealed.Header(), lineBreak, sink);
    WriteByteArray(IVName, sealed.IV(), lineBreak, sink);
    WriteByteArray(TagName, sealed.Tag(), lineBreak, sink);
    static_assert(SealedPieceSize <= TBlockArrayWriter::MaxPieceBlocks * AESBlockSize);
    TBlockArrayWriter out(CiphertextName, sealed.CiphertextSize() / AESBlockSize, lineBreak, sink);
    sealed.WriteCiphertext([&](std::span<const std::uint8_t> blocks) { out.Write(blocks); });
}

} // namespace corvane
