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
    TSealedEncryption(TSealedMessage sealed, TAESEngine ran) : FSealed(std::move(sealed)), FRan(ran) {}
    void WriteDeclaration(TTextSink& sink, TLineBreak lineBreak) override
    {
        WriteSealedDeclaration(FSealed, lineBreak, sink);
    }
    TAESEngine EngineRan() const noexcept override { return FRan; }

private:
    TSealedMessage FSealed;
    TAESEngine FRan;
};

class TSealedDeclaration final : public TReadDeclaration {
public:
    TSealedDeclaration(std::vector<std::uint8_t> header, const TSealedIV& iv, const TSealedTag& tag,
                       std::vector<std::uint8_t> ciphertext)
        : FHeader(std::move(header)), FIV(iv), FTag(tag), FCiphertext(std::move(ciphertext))
    {}

    std::optional<std::vector<std::uint8_t>> RandomFor(const TPayloadOptions& options) const override
    {
        return SealedRandomFor(FHeader, FIV, options);
    }

    TOpenedSource Open(std::string_view trimmedKey, const TCryptoEngines& engines) const override
    {
        TOpenedSource opened;
        opened.format = &SealedFormat();
        TSealedOpening opening = OpenSealed(AsBytes(trimmedKey), FHeader, FIV, FTag, FCiphertext, engines);
        opened.keyMatched = opening.status == TSealedStatus::Opened && opening.content;
        if (opened.keyMatched) {
            opened.kind = opening.content->kind;
            opened.message.assign(opening.content->payload.begin(), opening.content->payload.end());
            opened.iterations = ReadSealedHeader(FHeader)->iterations;
        }
        return opened;
    }

private:
    std::vector<std::uint8_t> FHeader;
    TSealedIV FIV;
    TSealedTag FTag;
    std::vector<std::uint8_t> FCiphertext;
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

    // The payload is held whole: its tag comes before it in the file.
    std::unique_ptr<TEncryptedMessage> Encrypt(TMessageReader& message, std::string_view key,
                                               const TPayloadOptions& options, std::span<const std::uint8_t> random,
                                               const TCryptoEngines& engines) const override
    {
        platform::TSecretString payload(static_cast<std::size_t>(message.Size()), '\0');
        message.ReadAt(0, payload);
        const TSealedRandom split = SplitSealedRandom(random);
        return std::make_unique<TSealedEncryption>(SealMessage(AsBytes(key), options.kind, options.iterations,
                                                               split.salt, split.iv, AsBytes(payload), engines),
                                                   AESEngineSupported(engines.aes) ? engines.aes
                                                                                   : TAESEngine::Portable);
    }

    std::unique_ptr<TReadDeclaration> Read(const TPascalConstants& constants, std::string_view,
                                           std::uint32_t maxIterations) const override
    {
        TSealedConstants read = ReadSealedConstants(constants, maxIterations);
        return std::make_unique<TSealedDeclaration>(std::move(read.header), read.iv, read.tag,
                                                    std::move(read.ciphertext));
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
    read.ciphertext = constants.ReadBlocks(CiphertextName);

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

std::span<const std::string_view> SealedConstantNames() noexcept
{
    return Names;
}

void WriteSealedDeclaration(const TSealedMessage& sealed, TLineBreak lineBreak, TTextSink& sink)
{
    WriteByteArray(HeaderName, sealed.header, lineBreak, sink);
    WriteByteArray(IVName, sealed.iv, lineBreak, sink);
    WriteByteArray(TagName, sealed.tag, lineBreak, sink);
    const std::span<const std::uint8_t> ciphertext = sealed.ciphertext;
    TBlockArrayWriter out(CiphertextName, ciphertext.size() / AESBlockSize, lineBreak, sink);
    constexpr std::size_t PieceSize = TBlockArrayWriter::MaxPieceBlocks * AESBlockSize;
    for (std::size_t first = 0; first < ciphertext.size(); first += PieceSize) {
        out.Write(ciphertext.subspan(first, std::min(PieceSize, ciphertext.size() - first)));
    }
}

} // namespace corvane
