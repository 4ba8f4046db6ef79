// SPDX-License-Identifier: MIT
#include "SetFormat.h"

#include "Bytes.h"
#include "CorvaneError.h"
#include "PascalReader.h"
#include "PascalConstants.h"
#include "SealedFormat.h"
#include "SecretSet.h"
#include "TextRules.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

namespace corvane {
namespace {

// Turns named secrets into the pieces of a Pascal unit and reads such a unit back. TSetFormat is
// the entry point: Encrypt wraps the secrets in a TSetEncryption, which presents them as one list,
// has that list sealed, and then writes the declaration and the matching Pascal lines. In the
// other direction Read gives a TSetDeclaration, whose Open streams decrypted bytes through a
// TSecretListDecoder and whose EncryptAsWritten seals a payload again with the constants that were
// read. SetRecordLayout stands apart: it recovers names and kinds from the plain record text
// without a key, so it must agree with the lines ExtraLines writes.
constexpr std::array<std::string_view, 2> Extras = {"$CAMPOSSECRETOS$", "$LECTURASSECRETOS$"};
// The Pascal types of the record's fields.
constexpr std::string_view TextType = "UTF8String";
// Both type names are written by ExtraLines and matched by SetRecordLayout; a changed spelling
// makes units already written unreadable to the latter.
constexpr std::string_view BytesType = "RawByteString";
// The values are indexes into Extras, since WriteExtra casts a placeholder's index straight to
// this type; reorder both together.
enum TExtra : std::size_t { Fields, Reads };

// A secret's name and kind: what the record and its reading show.
struct TFieldOf {
    std::string name;
    TPayloadKind kind;
};

// The record's fields and the statements that fill them, one line each.
std::string ExtraLines(TExtra extra, const std::vector<TFieldOf>& fields, TLineBreak lineBreak)
{
    std::string text;
    // The count is taken before any value because the sealed list begins with it. For two secrets
    // the text starts with "if not TakeCount(R, 2) then Exit;".
    if (extra == Reads) {
        text = "if not TakeCount(R, " + std::to_string(fields.size()) + ") then Exit;";
    }
    for (const TFieldOf& field : fields) {
        // Breaks go between lines only. The record's first field gets none, while the first
        // reading does, as the count's line is already there; neither text ends with a break.
        if (!text.empty()) {
            text += lineBreak;
        }
        const bool isText = field.kind == TPayloadKind::Text;
        if (extra == Fields) {
            text += field.name + ": " + std::string(isText ? TextType : BytesType) + ";";
        } else {
            // The statements follow the order of the secrets, which is also the order of the list,
            // as each one takes the next entry from R.
            text += std::string(isText ? "if not TakeText(R, '" : "if not TakeBytes(R, '") + field.name +
                    "', Secrets." + field.name + ") then Exit;";
        }
    }
    return text;
}

// The list sealed as one payload, read where the secrets lie.
class TSetEncryption final : public TEncryptedMessage {
public:
    TSetEncryption(std::span<const TNamedSecret> secrets,
                   const std::function<std::unique_ptr<TSealing>(TMessageReader&)>& seal)
        : FList(std::make_unique<TSecretListReader>(secrets))
    {
        // Names and kinds are copied, so WriteExtra needs nothing from the caller's secrets. The
        // list reader does still refer to them, so they must outlive this object.
        for (const TNamedSecret& secret : secrets) {
            FFields.push_back({secret.name, secret.kind});
        }
        // Runs last, when the list is complete. The sealing receives a reference to the list, so
        // FSealing is declared after FList and destroyed before it.
        FSealing = seal(*FList);
    }
    // False when seal gave back null. The methods that go through FSealing dereference it
    // unchecked, so a caller whose sealing can fail asks this first.
    bool Sealed() const noexcept { return FSealing != nullptr; }
    void WriteDeclaration(TTextSink& sink, TLineBreak lineBreak) override
    {
        FSealing->WriteDeclaration(sink, lineBreak);
    }
    TAESEngine EngineRan() const noexcept override { return FSealing->EngineRan(); }
    void WriteExtra(std::size_t index, TTextSink& sink, TLineBreak lineBreak) override
    {
        // Must come before the cast, which would turn an index of 2 or more into no valid TExtra.
        if (index >= Extras.size()) {
            throw std::invalid_argument("no such placeholder");
        }
        sink.Append(ExtraLines(static_cast<TExtra>(index), FFields, lineBreak));
    }
    void Renew(std::span<const std::uint8_t> random) override { FSealing->Renew(random); }

private:
    std::unique_ptr<TSecretListReader> FList;
    std::vector<TFieldOf> FFields;
    std::unique_ptr<TSealing> FSealing;
};

const TSetOptions DefaultOptions;

class TSetDeclaration final : public TReadDeclaration {
public:
    TSetDeclaration(TSealedConstants read, std::string_view displayName)
        : FRead(std::move(read)), FDisplayName(displayName)
    {}

    std::unique_ptr<TEncryptedMessage> EncryptAsWritten(const TPayload& payload, std::string_view key,
                                                        const TFormatOptions* options,
                                                        const TCryptoEngines& engines) const override
    {
        const std::uint32_t iterations = OptionsOr(options, DefaultOptions).iterations;
        // The lambda is called within the constructor and not kept, so capturing the locals and
        // parameters by reference is sound.
        auto encryption = std::make_unique<TSetEncryption>(payload.secrets, [&](TMessageReader& list) {
            return TSealing::AsWritten(list, key, TPayloadKind::Set, iterations, FRead, engines);
        });
        // A null sealing becomes a null result here, so no half-built encryption reaches the
        // caller.
        return encryption->Sealed() ? std::move(encryption) : nullptr;
    }

    // The list decoded as it is decrypted, each value held once.
    TOpenedSource Open(std::string_view trimmedKey, const TCryptoEngines& engines, const TMessageOutput&) const override
    {
        TOpenedSource opened;
        opened.format = &SetFormat();
        opened.kind = TPayloadKind::Set;
        // Empty at first because the decoder needs the list's length, which is known only when the
        // size callback runs.
        std::optional<TSecretListDecoder> decoder;
        const bool opens = OpenSealedConstants(
            FRead, trimmedKey, engines, opened,
            [&](std::uint64_t size) {
                decoder.emplace(size);
                // The kind is set to Set above, but opened is also handed to OpenSealedConstants,
                // so it is tested again before any list bytes are taken.
                return opened.kind == TPayloadKind::Set;
            },
            [&](std::span<const std::uint8_t> piece) {
                decoder->Feed(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
            },
            FDisplayName);
        if (!opens) {
            return opened;
        }
        // Reached only after a successful opening, so the decoder exists and has been fed.
        std::optional<std::vector<TNamedSecret>> secrets = decoder->Finish();
        if (!secrets) {
            // Behind a matching tag: written by something else than Corvane.
            throw TCorvaneError(TFailure{TFailureKind::SetListDamaged, FDisplayName, 0, 0, {}, {}});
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
    std::string_view Placeholder() const noexcept override { return SealedPlaceholder; }
    bool PlaceholderOnce() const noexcept override { return true; }
    bool ChosenByTemplate() const noexcept override { return false; }
    std::span<const std::string_view> ExtraPlaceholders() const noexcept override { return Extras; }
    TShippedTemplates Templates() const noexcept override { return {"", "corvane-secrets-unit.dat"}; }
    TTextEncoding Encoding() const noexcept override { return TTextEncoding::Utf8; }
    TPayloadKind PayloadKind(const TFormatOptions*) const override { return TPayloadKind::Set; }
    std::uint32_t Iterations(const TFormatOptions* options) const override
    {
        return OptionsOr(options, DefaultOptions).iterations;
    }
    std::unique_ptr<TFormatOptions> OptionsFor(TPayloadKind, std::uint32_t iterations) const override
    {
        auto options = std::make_unique<TSetOptions>();
        options->iterations = iterations;
        return options;
    }
    bool ChecksKey() const noexcept override { return true; }
    std::string_view WhatItHolds() const noexcept override { return "a set of secrets"; }
    std::size_t RandomSize() const noexcept override { return SealedRandomSize; }
    bool HoldsMessage() const noexcept override { return true; }
    // A prefix of what Constants gives, so the order of SealedConstantNames decides which names
    // count as the format's own.
    std::span<const std::string_view> OwnConstants() const noexcept override { return SealedConstantNames().first(3); }
    std::span<const std::string_view> Constants() const noexcept override { return SealedConstantNames(); }

    // A sealed file whose header says it holds a set.
    bool Identifies(const TPascalConstants& constants) const override
    {
        // The constants' names alone cannot tell a set from another sealed message, so the kind in
        // the header decides, and is looked at only once the base check has passed.
        return TFormat::Identifies(constants) && DeclaredSealedKind(constants) == TPayloadKind::Set;
    }

    std::unique_ptr<TEncryptedMessage> Encrypt(const TPayload& payload, std::string_view key,
                                               const TFormatOptions* options, std::span<const std::uint8_t> random,
                                               const TCryptoEngines& engines) const override
    {
        const std::uint32_t iterations = Iterations(options);
        return std::make_unique<TSetEncryption>(payload.secrets, [&](TMessageReader& list) {
            return TSealing::Afresh(list, key, TPayloadKind::Set, iterations, random, engines);
        });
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
    // Built on the first call and kept until the program ends, so the reference, and the pointer
    // Open stores, stay valid.
    static const TSetFormat format;
    return format;
}

std::optional<std::vector<TSecretLayout>> SetRecordLayout(std::string_view text, std::string_view unitName)
{
    // The record the set template declares, "T<unit> = record", one field
    // per line up to its "end;".
    const std::string head = "T" + std::string(unitName) + " = record";
    std::size_t at = std::string_view::npos;
    // Adding on the left avoids an unsigned subtraction that would wrap for a text shorter than
    // head: with 5 bytes of text and a head of 16, 0 + 16 <= 5 fails at once. Letter case is
    // ignored, as Pascal does.
    for (std::size_t from = 0; from + head.size() <= text.size(); ++from) {
        if (EqualIgnoringCase(text.substr(from, head.size()), head)) {
            at = from + head.size();
            break;
        }
    }
    // A missing head passes npos on to end, so one test covers both a missing record and one that
    // is never closed.
    const std::size_t end = at == std::string_view::npos ? at : text.find("end;", at);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<TSecretLayout> layout;
    std::string_view fields = text.substr(at, end - at);
    // Splits at semicolons. "A: UTF8String; B: RawByteString; " gives two fields and a blank rest,
    // which is skipped.
    while (!fields.empty()) {
        const std::size_t semicolon = fields.find(';');
        const std::string_view field = TrimControlBytes(fields.substr(0, semicolon));
        // Without a semicolon the whole rest is consumed, so the loop always ends. The field is a
        // view into text and stays valid after this.
        fields.remove_prefix(semicolon == std::string_view::npos ? fields.size() : semicolon + 1);
        if (field.empty()) {
            continue;
        }
        const std::size_t colon = field.find(':');
        const std::string_view type = colon == std::string_view::npos ? "" : TrimControlBytes(field.substr(colon + 1));
        const std::string name(TrimControlBytes(field.substr(0, colon)));
        // One unusable name or type rejects the whole record rather than leaving a gap in the
        // layout. The type must match letter for letter.
        if (SecretNameProblem(name) || (type != TextType && type != BytesType)) {
            return std::nullopt;
        }
        layout.push_back({name, type == TextType ? TPayloadKind::Text : TPayloadKind::Binary});
    }
    // A set holds at least one secret, so a record without fields is not one.
    if (layout.empty()) {
        return std::nullopt;
    }
    return layout;
}

} // namespace corvane
