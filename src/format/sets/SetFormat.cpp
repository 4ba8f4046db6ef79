// SPDX-License-Identifier: MIT
#include "SetFormat.h"

#include "Bytes.h"
#include "CorvaneError.h"
#include "PascalReader.h"
#include "PascalConstants.h"
#include "SealedFormat.h"
#include "SecretSet.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

namespace corvane {
namespace {

constexpr std::array<std::string_view, 2> Extras = {"$CAMPOSSECRETOS$", "$LECTURASSECRETOS$"};
enum TExtra : std::size_t { Fields, Reads };

// The record's fields and the statements that fill them, one line each.
std::string ExtraLines(TExtra extra, const std::vector<TNamedSecret>& secrets, TLineBreak lineBreak)
{
    std::string text;
    if (extra == Reads) {
        text = "if not TakeCount(R, " + std::to_string(secrets.size()) + ") then Exit;";
    }
    for (const TNamedSecret& secret : secrets) {
        if (!text.empty()) {
            text += lineBreak;
        }
        const bool isText = secret.kind == TPayloadKind::Text;
        if (extra == Fields) {
            text += secret.name + (isText ? ": UTF8String;" : ": RawByteString;");
        } else {
            text += std::string(isText ? "if not TakeText(R, '" : "if not TakeBytes(R, '") + secret.name +
                    "', Secrets." + secret.name + ") then Exit;";
        }
    }
    return text;
}

// The names and kinds of a list's secrets, read from the list where it
// lies, their values stepped over.
std::vector<TNamedSecret> ListedSecrets(TMessageReader& list)
{
    const std::uint64_t size = list.Size();
    std::uint64_t at = 0;
    const auto number = [&](std::size_t bytes) {
        if (size - at < bytes) {
            throw std::invalid_argument("not a list of secrets");
        }
        std::array<char, 4> read{};
        list.ReadAt(at, std::span(read).first(bytes));
        at += bytes;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            value = value << 8 | static_cast<unsigned char>(read[i]);
        }
        return value;
    };
    const std::uint64_t count = number(2);
    if (count == 0 || count > MaxSecrets) {
        throw std::invalid_argument("not a list of secrets");
    }
    std::vector<TNamedSecret> secrets(static_cast<std::size_t>(count));
    for (TNamedSecret& secret : secrets) {
        secret.name.resize(static_cast<std::size_t>(number(1)));
        if (size - at < secret.name.size()) {
            throw std::invalid_argument("not a list of secrets");
        }
        list.ReadAt(at, secret.name);
        at += secret.name.size();
        const std::uint64_t kind = number(1);
        const std::uint64_t valueSize = number(4);
        if (SecretNameProblem(secret.name) ||
            (kind != static_cast<std::uint8_t>(TPayloadKind::Text) &&
             kind != static_cast<std::uint8_t>(TPayloadKind::Binary)) ||
            size - at < valueSize) {
            throw std::invalid_argument("not a list of secrets");
        }
        secret.kind = static_cast<TPayloadKind>(kind);
        at += valueSize;
    }
    if (at != size) {
        throw std::invalid_argument("not a list of secrets");
    }
    return secrets;
}

// The list sealed as it is written; only the names and kinds of its
// secrets are kept, for the extra placeholders.
class TSetEncryption final : public TEncryptedMessage {
public:
    TSetEncryption(TMessageReader& list, std::string_view key, std::uint32_t iterations,
                   std::span<const std::uint8_t> random, const TCryptoEngines& engines)
        : FSecrets(ListedSecrets(list)), FRandom(SplitSealedRandom(random)),
          FStream(list, AsBytes(key), TPayloadKind::Set, iterations, FRandom.salt, FRandom.iv, engines)
    {}
    void WriteDeclaration(TTextSink& sink, TLineBreak lineBreak) override
    {
        WriteSealedDeclaration(FStream, lineBreak, sink);
    }
    TAESEngine EngineRan() const noexcept override { return FStream.EngineRan(); }
    void WriteExtra(std::size_t index, TTextSink& sink, TLineBreak lineBreak) override
    {
        if (index >= Extras.size()) {
            throw std::invalid_argument("no such placeholder");
        }
        sink.Append(ExtraLines(static_cast<TExtra>(index), FSecrets, lineBreak));
    }

private:
    std::vector<TNamedSecret> FSecrets;
    TSealedRandom FRandom;
    TSealedStream FStream;
};

class TSetDeclaration final : public TReadDeclaration {
public:
    TSetDeclaration(TSealedConstants read, std::string_view displayName)
        : FRead(std::move(read)), FDisplayName(displayName)
    {}

    std::optional<std::vector<std::uint8_t>> RandomFor(const TPayloadOptions& options) const override
    {
        return SealedRandomFor(FRead.header, FRead.iv, options);
    }

    // The list decoded as it is decrypted, each value held once.
    TOpenedSource Open(std::string_view trimmedKey, const TCryptoEngines& engines, const TMessageOutput&) const override
    {
        TOpenedSource opened;
        opened.format = &SetFormat();
        opened.kind = TPayloadKind::Set;
        std::optional<TSecretListDecoder> decoder;
        const bool opens = OpenSealedConstants(
            FRead, trimmedKey, engines, opened,
            [&](std::uint64_t size) {
                decoder.emplace(size);
                return opened.kind == TPayloadKind::Set;
            },
            [&](std::span<const std::uint8_t> piece) {
                decoder->Feed(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
            },
            FDisplayName);
        if (!opens) {
            return opened;
        }
        std::optional<std::vector<TNamedSecret>> secrets = decoder->Finish();
        if (!secrets) {
            // Behind a matching tag: written by something else than Corvane.
            throw TCorvaneError("\"" + FDisplayName + "\" cannot be opened: its list of secrets is damaged");
        }
        opened.secrets = std::move(*secrets);
        return opened;
    }

private:
    TSealedConstants FRead;
    std::string FDisplayName;
};

class TSetFormat final : public TFormat {
public:
    std::string_view Placeholder() const noexcept override { return "$MENSAJESELLADO$"; }
    bool PlaceholderOnce() const noexcept override { return true; }
    bool ChosenByTemplate() const noexcept override { return false; }
    std::span<const std::string_view> ExtraPlaceholders() const noexcept override { return Extras; }
    TTextEncoding Encoding() const noexcept override { return TTextEncoding::Utf8; }
    bool TakesBytes() const noexcept override { return true; }
    std::size_t RandomSize() const noexcept override { return SealedRandomSize; }
    bool HoldsMessage() const noexcept override { return true; }
    std::span<const std::string_view> OwnConstants() const noexcept override { return SealedConstantNames().first(3); }
    std::span<const std::string_view> Constants() const noexcept override { return SealedConstantNames(); }

    // A sealed file whose header says it holds a set.
    bool Recognises(const TPascalConstants& constants) const override
    {
        if (!TFormat::Recognises(constants)) {
            return false;
        }
        try {
            const std::vector<std::uint8_t> header = constants.ReadBytes(SealedConstantNames()[0]);
            const std::optional<TSealedHeaderFields> fields = ReadSealedHeader(header);
            return fields && fields->kind == TPayloadKind::Set;
        } catch (const std::exception&) {
            return false; // the sealed format's reader says what is wrong
        }
    }

    // The message is the list the generator encoded.
    std::unique_ptr<TEncryptedMessage> Encrypt(TMessageReader& message, std::string_view key,
                                               const TPayloadOptions& options, std::span<const std::uint8_t> random,
                                               const TCryptoEngines& engines) const override
    {
        return std::make_unique<TSetEncryption>(message, key, options.iterations, random, engines);
    }

    std::unique_ptr<TReadDeclaration> Read(const TPascalConstants& constants, std::string_view displayName,
                                           std::uint32_t maxIterations) const override
    {
        return std::make_unique<TSetDeclaration>(ReadSealedConstants(constants, maxIterations), displayName);
    }
};

} // namespace

const TFormat& SetFormat() noexcept
{
    static const TSetFormat format;
    return format;
}

} // namespace corvane
