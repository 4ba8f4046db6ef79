// SPDX-License-Identifier: MIT
#include "SourceGenerator.h"

#include "CorvaneError.h"
#include "Formats.h"
#include "InputFiles.h"
#include "MessageFile.h"
#include "OutputFile.h"
#include "PascalNames.h"
#include "SizeText.h"
#include "Template.h"
#include "TextEncoding.h"
#include "TextRules.h"

#include "Paths.h"
#include "Random.h"
#include "Text.h"

#include "Wipe.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>

namespace corvane {
namespace {

using platform::TSecretString;

// A typed text in the encoding texts are encrypted in, or refused: a
// best-fit neighbour would encrypt another text than the one typed.
template <class TText>
TText Converted(std::optional<TText> text, TFailureKind refused)
{
    if (!text) {
        throw TCorvaneError(TFailure{refused, {}, platform::TextCodePage(), 0, {}, {}});
    }
    return std::move(*text);
}

TCorvaneError MessageTooLarge()
{
    return TCorvaneError(TFailure{TFailureKind::MessageTooLarge, {}, 0, MaxMessageSize, {}, {}});
}

// A file's bytes ("-": standard input), refused with tooLarge past limit.
TSecretString ReadUserFile(const std::string& path, std::uint64_t limit, const TCorvaneError& tooLarge)
{
    std::optional<TSecretString> bytes =
        path == "-" ? ReadStandardInput<TSecretString>(limit) : ReadFileBytes<TSecretString>(path, limit);
    if (!bytes) {
        throw tooLarge;
    }
    return std::move(*bytes);
}

// A text of the system's encoding, trimmed: a file's read where it lies
// when it can be.
std::unique_ptr<TMessageReader> SystemTextMessage(const TUserText& message)
{
    if (message.form == TUserText::TForm::File) {
        return OpenMessage(message.path, MaxMessageSize, MessageTooLarge());
    }
    if (message.value.size() > MaxMessageSize) {
        throw MessageTooLarge();
    }
    return std::make_unique<THeldMessage>(
        Converted(platform::SecretTextFromUtf8(message.value), TFailureKind::MessageNotInCodePage));
}

// A set's secret over the limit, alone or with those before it: one in a
// list of hundreds is found only by its name.
TCorvaneError SecretTooLarge(const std::string& name)
{
    return TCorvaneError(TFailure{TFailureKind::SecretTooLarge, {}, 0, MaxMessageSize, name, {}});
}
TCorvaneError SecretsTooLarge(const std::string& name)
{
    return TCorvaneError(TFailure{TFailureKind::SecretsTooLarge, {}, 0, MaxMessageSize, name, {}});
}

// A text in UTF-8 on every system, whatever the code page, a file's
// byte-order mark dropped, trimmed; or bytes exactly. Trimmed in place: a
// message may be as large as MaxMessageSize.
TSecretString Utf8Payload(const TUserText& text, TPayloadKind kind, const TCorvaneError& tooLarge,
                          const std::string& secretName = {})
{
    TSecretString bytes =
        text.form == TUserText::TForm::File ? ReadUserFile(text.path, MaxMessageSize, tooLarge) : text.value;
    if (bytes.size() > MaxMessageSize) {
        throw tooLarge;
    }
    if (kind == TPayloadKind::Binary) {
        return bytes;
    }
    if (!IsValidUtf8(bytes)) {
        throw TCorvaneError(secretName.empty() ? TFailure{TFailureKind::TextNotUtf8, {}, 0, 0, {}, {}}
                                               : TFailure{TFailureKind::SecretNotUtf8, {}, 0, 0, secretName, {}});
    }
    const std::string_view kept =
        TrimControlBytes(text.form == TUserText::TForm::File ? WithoutByteOrderMark(bytes) : std::string_view(bytes));
    const auto leading = static_cast<std::size_t>(kept.data() - bytes.data());
    bytes.erase(leading + kept.size());
    bytes.erase(0, leading);
    bytes.WipeUnused();
    return bytes;
}

// A sealed message: a file's read where it lies when it can be, otherwise
// held.
std::unique_ptr<TMessageReader> Utf8Message(const TUserText& message, TPayloadKind kind)
{
    if (message.form == TUserText::TForm::File) {
        if (std::unique_ptr<TMessageReader> file =
                OpenUtf8MessageFile(message.path, kind, MaxMessageSize, MessageTooLarge(),
                                    TCorvaneError(TFailure{TFailureKind::TextNotUtf8, {}, 0, 0, {}, {}}))) {
            return file;
        }
    }
    return std::make_unique<THeldMessage>(Utf8Payload(message, kind, MessageTooLarge()), THeldMessage::TTrim::None);
}

// The secrets of a set, each read as a sealed message is; nothing when a
// text is empty once trimmed, and then its name in emptySecret.
std::optional<std::vector<TNamedSecret>> ReadSecrets(const std::vector<TSecretRequest>& requested,
                                                     std::string& emptySecret)
{
    std::vector<TNamedSecret> secrets;
    std::uint64_t size = 0;
    // The front end refuses a bad name, a repeated name and too many
    // secrets before it asks for a set: these guard callers that do not.
    for (const TSecretRequest& secret : requested) {
        if (const std::optional<std::string> problem = SecretNameProblem(secret.name)) {
            throw TCorvaneError("The secret's name \"" + secret.name + "\" " + *problem);
        }
        TSecretString value = Utf8Payload(secret.value, secret.kind, SecretTooLarge(secret.name), secret.name);
        if (secret.kind == TPayloadKind::Text && value.empty()) {
            emptySecret = secret.name;
            return std::nullopt;
        }
        size += value.size();
        if (size > MaxMessageSize) {
            throw SecretsTooLarge(secret.name);
        }
        secrets.push_back({secret.name, secret.kind, std::move(value)});
    }
    const auto sameName = [&](std::size_t i) {
        return std::any_of(
            secrets.begin(), secrets.begin() + static_cast<std::ptrdiff_t>(i),
            [&](const TNamedSecret& earlier) { return EqualIgnoringCase(earlier.name, secrets[i].name); });
    };
    bool twice = false;
    for (std::size_t i = 0; i < secrets.size() && !twice; ++i) {
        twice = sameName(i);
    }
    if (secrets.empty() || secrets.size() > MaxSecrets || twice) {
        throw TCorvaneError("The secrets are more than " + std::to_string(MaxSecrets) +
                            " or two of them have one name, letter case aside");
    }
    return secrets;
}

// The key as the format encrypts under it: in the system's text encoding,
// or in UTF-8. A key file that names its encoding with a byte-order mark
// gives the text typed, whichever editor wrote it. A leading UTF-8 mark is
// no part of the key wherever the key comes from: CORVANE_KEY="$(cat
// key.txt)" and a key pasted from such a file give the key -k key.txt
// gives, as the generated programs take it. A key is one line: one of more
// than MaxKeySize bytes once trimmed is refused, and of a file no more is
// read than such a key in UTF-16 with its line end.
TSecretString KeyText(const TUserText& key, TTextEncoding encoding)
{
    const TCorvaneError tooLong(TFailure{TFailureKind::KeyTooLong, {}, 0, MaxKeySize, {}, {}});
    TSecretString text = key.value;
    bool typed = key.form == TUserText::TForm::Typed;
    if (typed) {
        text.erase(0, text.size() - WithoutByteOrderMark(text).size());
    } else {
        text = ReadUserFile(key.path, 2 * MaxKeySize + 8, tooLong);
        if (std::optional<TSecretString> marked =
                TextAfterByteOrderMark(text, TCorvaneError(TFailure{TFailureKind::KeyNotUtf16, {}, 0, 0, {}, {}}))) {
            text = std::move(*marked);
            typed = true; // UTF-8 now, as a typed key
        }
    }
    if (TrimControlBytes(text).size() > MaxKeySize) {
        throw tooLong;
    }
    if (encoding == TTextEncoding::Utf8) {
        if (!IsValidUtf8(text)) {
            throw TCorvaneError(TFailure{TFailureKind::KeyNotUtf8, {}, 0, 0, {}, {}});
        }
        return text;
    }
    // An unmarked key file is the texts' bytes already.
    return typed ? Converted(platform::SecretTextFromUtf8(text), TFailureKind::KeyNotInCodePage) : text;
}

// Why a trimmed key cannot be used: nothing is left of it, or it has more
// than one line, which no program's one-line prompt could take back.
enum class TKeyProblem { Empty, HasLineBreak };
std::optional<TKeyProblem> KeyProblemOf(std::string_view trimmedKey) noexcept
{
    if (trimmedKey.empty()) {
        return TKeyProblem::Empty;
    }
    if (trimmedKey.find_first_of("\r\n") != std::string_view::npos) {
        return TKeyProblem::HasLineBreak;
    }
    return std::nullopt;
}

// Counts what it is given.
class TCountingSink final : public TTextSink {
public:
    void Append(std::string_view bytes) override { FCount += bytes.size(); }
    std::uint64_t Count() const noexcept { return FCount; }

private:
    std::uint64_t FCount = 0;
};

// The template a source file is filled from; a failure to read it is held
// back, to be told where it always was: after the texts.
struct TTemplateRead {
    std::optional<TTemplate> source;
    std::exception_ptr failure;
};

TTemplateRead ReadTemplate(const std::string& path, std::span<const std::string_view> extraPlaceholders)
{
    TTemplateRead read;
    try {
        std::optional<std::string> text = ReadFileBytes(path, MaxGeneratedSourceSize);
        if (!text) {
            throw TCorvaneError(TFailure{TFailureKind::TemplateTooLarge, path, 0, MaxGeneratedSourceSize, {}, {}});
        }
        read.source.emplace(*text, extraPlaceholders);
    } catch (const TCorvaneError&) {
        read.failure = std::current_exception();
    }
    return read;
}

// The template filled with the encryption's declaration and extras, and
// the engine that ran.
void WriteFilled(const TTemplate& source, std::string_view baseName, TEncryptedMessage& encrypted, TTextSink& sink,
                 std::optional<TAESEngine>& engineRan)
{
    source.WriteFilled(
        baseName,
        [&](TTextSink& out, TLineBreak lineBreak) {
            encrypted.WriteDeclaration(out, lineBreak);
            engineRan = encrypted.EngineRan();
        },
        sink,
        [&](std::size_t index, TTextSink& out, TLineBreak lineBreak) { encrypted.WriteExtra(index, out, lineBreak); });
}

// Everything the format needs, read, trimmed, converted or refused.
struct TPrepared {
    const TFormat* format = nullptr;
    const TFormatOptions* options = nullptr;
    TTemplateRead templateRead;
    std::unique_ptr<TMessageReader> message;
    std::vector<TNamedSecret> secrets;
    TSecretString keyText;
    std::string_view key; // keyText trimmed

    TPayload Payload() noexcept { return {message.get(), secrets}; }
};

// Writing and updating refuse a template short of a placeholder alike.
TCorvaneError TemplateLacks(const std::string& templatePath, std::string_view placeholder, const TFormat& format)
{
    return TCorvaneError(TFailure{.kind = TFailureKind::TemplateLacks,
                                  .file = templatePath,
                                  .name = std::string(placeholder),
                                  .holds = std::string(format.WhatItHolds())});
}

// The format a source file is written in: the one asked for, whose
// placeholder the template must hold, or the template's; a template no
// text fits is told at once. Nothing when the template lacks the asked
// format's placeholder.
const TFormat* SourceFormat(const TSourceFileOutput& file, const TFormat* asked, TTemplateRead& templateRead)
{
    templateRead = ReadTemplate(file.templatePath,
                                asked != nullptr ? asked->ExtraPlaceholders() : std::span<const std::string_view>());
    if (!templateRead.source) {
        return asked != nullptr ? asked : &FallbackFormat();
    }
    const TTemplate& source = *templateRead.source;
    if (source.SecondFormat() != nullptr) {
        throw TCorvaneError(TFailure{.kind = TFailureKind::TemplateHoldsTwo,
                                     .file = file.templatePath,
                                     .name = std::string(source.SecondFormat()->Placeholder()),
                                     .other = std::string(source.Format()->Placeholder())});
    }
    if (source.RepeatsPlaceholder()) {
        throw TCorvaneError(TFailure{.kind = TFailureKind::TemplateRepeats,
                                     .file = file.templatePath,
                                     .name = std::string(source.Format()->Placeholder()),
                                     .holds = std::string(source.Format()->WhatItHolds())});
    }
    const TFormat* chosen = source.Format() != nullptr ? source.Format() : &FallbackFormat();
    if (asked == nullptr) {
        return chosen;
    }
    if (source.Format() == nullptr || chosen->Placeholder() != asked->Placeholder()) {
        return nullptr;
    }
    const std::span<const std::string_view> extras = asked->ExtraPlaceholders();
    for (std::size_t extra = 0; extra < extras.size(); ++extra) {
        if (!source.HasExtraPlaceholder(extra)) {
            throw TemplateLacks(file.templatePath, extras[extra], *asked);
        }
    }
    return asked;
}

// Prepares, or gives the status that stops it before anything is written.
TGenerationStatus Prepare(const TGenerationRequest& request, TPrepared& prepared, TGenerationResult& result)
{
    const auto* file = std::get_if<TSourceFileOutput>(&request.output);
    prepared.format = file != nullptr             ? SourceFormat(*file, request.format, prepared.templateRead)
                      : request.format != nullptr ? request.format
                                                  : &FallbackFormat();
    if (prepared.format == nullptr) {
        return TGenerationStatus::NoFormatPlaceholder;
    }
    const TFormat& format = *prepared.format;
    prepared.options = prepared.format == request.format ? request.options.get() : nullptr;
    const TPayloadKind kind = format.PayloadKind(prepared.options);

    // The payload, and only then the key, so that nobody types a key for
    // nothing.
    if (kind == TPayloadKind::Set) {
        std::optional<std::vector<TNamedSecret>> secrets =
            ReadSecrets(std::get<std::vector<TSecretRequest>>(request.payload), result.emptySecret);
        if (!secrets) {
            return TGenerationStatus::MessageEmpty;
        }
        prepared.secrets = std::move(*secrets);
    } else {
        const TUserText& message = std::get<TUserText>(request.payload);
        prepared.message =
            format.Encoding() == TTextEncoding::Utf8 ? Utf8Message(message, kind) : SystemTextMessage(message);
        if (prepared.message->Size() == 0) {
            return TGenerationStatus::MessageEmpty;
        }
    }
    prepared.keyText = KeyText(request.key(), format.Encoding());
    prepared.key = TrimControlBytes(prepared.keyText);
    if (const std::optional<TKeyProblem> problem = KeyProblemOf(prepared.key)) {
        return *problem == TKeyProblem::Empty ? TGenerationStatus::KeyEmpty : TGenerationStatus::KeyHasLineBreak;
    }
    if (prepared.templateRead.failure) {
        std::rethrow_exception(prepared.templateRead.failure);
    }
    return TGenerationStatus::Written;
}

// Draws the random bytes a format takes: never the same for another payload.
std::vector<std::uint8_t> FreshRandom(const TGenerationRequest& request, const TFormat& format)
{
    std::vector<std::uint8_t> random(format.RandomSize());
    if (!random.empty()) {
        (request.randomBytes ? request.randomBytes : platform::RandomBytes)(random);
    }
    return random;
}

// The payload encrypted as the existing output was written, when it opens
// under the key with these options: the same payload then gives the same
// file, and a changed one keeps what the format may keep.
std::unique_ptr<TEncryptedMessage> EncryptAsOutput(const std::string& outputPath, TPrepared& prepared,
                                                   const TCryptoEngines& engines)
{
    try {
        std::optional<std::unique_ptr<const TSourceText>> existing = OpenSourceText(outputPath, MaxGeneratedSourceSize);
        if (!existing) {
            return nullptr;
        }
        const TReadSource source = ReadGeneratedSource(std::move(*existing), outputPath, MaxOpenedIterations);
        if (source.format != prepared.format) {
            return nullptr;
        }
        return source.declaration->EncryptAsWritten(prepared.Payload(), prepared.key, prepared.options, engines);
    } catch (const TCorvaneError&) {
        return nullptr; // none, not ours, or damaged: written afresh
    }
}

// Asks where to save: the output's path and program name in result, and
// the name as the program text spells it; nothing when no path was chosen.
std::optional<std::string> ChooseOutput(const TSourceFileOutput& file, const TTemplate& source, const TFormat& format,
                                        TGenerationResult& result)
{
    result.templateEmpty = source.Empty();
    result.templateHasDeclaration = source.HasDeclarationPlaceholder();
    result.templateHasName = source.HasNamePlaceholder();
    const std::optional<std::string> chosenPath = file.askSavePath();
    if (!chosenPath || chosenPath->empty()) {
        return std::nullopt;
    }
    result.outputPath = platform::ChangeFileExt(*chosenPath, ".pas");
    result.programName = platform::ChangeFileExt(platform::ExtractFileName(*chosenPath), "");
    if (result.templateHasName && ClassifyPascalName(result.programName) == TPascalName::Identifier) {
        result.nameClash = source.NameClash(result.programName, format);
    }
    // The name goes into the program text in the encoding of the texts;
    // a name that has no form there is refused, never spelt otherwise.
    std::optional<std::string> baseName = platform::TextFromUtf8(result.programName);
    if (!baseName) {
        throw TCorvaneError(
            TFailure{TFailureKind::FileNameNotInCodePage, result.outputPath, platform::TextCodePage(), 0, {}, {}});
    }
    return baseName;
}

// The encryption the output is written with; nothing when the output holds
// what it would write already. Build tools go by modification times: an
// output that would come out the same is left as it is, so that nothing is
// compiled again; so is one whose line ends a checkout turned into LF. A
// format with random bytes comes out the same only under those the file
// holds; a changed payload keeps of them what the format may keep.
std::unique_ptr<TEncryptedMessage> EncryptForOutput(const TGenerationRequest& request, const TCryptoEngines& engines,
                                                    TPrepared& prepared, const std::string& outputPath,
                                                    const std::function<bool(TEncryptedMessage&)>& holdsSame)
{
    const TFormat& format = *prepared.format;
    const bool takesRandom = format.RandomSize() != 0;
    std::unique_ptr<TEncryptedMessage> encrypted =
        takesRandom ? EncryptAsOutput(outputPath, prepared, engines)
                    : format.Encrypt(prepared.Payload(), prepared.key, prepared.options, {}, engines);
    if (encrypted != nullptr && holdsSame(*encrypted)) {
        return nullptr;
    }
    if (encrypted == nullptr) {
        return format.Encrypt(prepared.Payload(), prepared.key, prepared.options, FreshRandom(request, format),
                              engines);
    }
    if (takesRandom) {
        encrypted->Renew(FreshRandom(request, format));
    }
    return encrypted;
}

// Fills the template with the declaration, asks where to save, and writes
// the file there with its extension changed to ".pas", unless it holds
// those bytes already.
void WriteGeneratedSource(const TGenerationRequest& request, const TCryptoEngines& engines, TPrepared& prepared,
                          TGenerationResult& result)
{
    const TTemplate& source = *prepared.templateRead.source;
    const std::optional<std::string> baseName =
        ChooseOutput(std::get<TSourceFileOutput>(request.output), source, *prepared.format, result);
    if (!baseName) {
        result.status = TGenerationStatus::Cancelled;
        return;
    }
    const auto writeWith = [&](TEncryptedMessage& encrypted) {
        return [&](TTextSink& sink) { WriteFilled(source, *baseName, encrypted, sink, result.engineRan); };
    };
    const std::unique_ptr<TEncryptedMessage> encrypted =
        EncryptForOutput(request, engines, prepared, result.outputPath, [&](TEncryptedMessage& existing) {
            return FileHoldsSameText(result.outputPath, writeWith(existing));
        });
    if (encrypted == nullptr) {
        result.status = TGenerationStatus::Unchanged;
        return;
    }
    if (prepared.format->HoldsMessage()) {
        // What the reader cannot take back is not written: it could neither
        // be checked nor, being unreadable, be left untouched next time.
        TCountingSink size;
        writeWith (*encrypted)(size);
        if (size.Count() > request.maxHeldFileSize) {
            throw TCorvaneError(TFailure{
                TFailureKind::WrittenTooLarge, result.outputPath, size.Count(), request.maxHeldFileSize, {}, {}});
        }
    }
    ReplaceFileContent(result.outputPath, writeWith(*encrypted));
}

// Encrypts, and writes the declaration or the source file.
void Emit(const TGenerationRequest& request, const TCryptoEngines& engines, TPrepared& prepared,
          TGenerationResult& result)
{
    if (const auto* declaration = std::get_if<TDeclarationOutput>(&request.output)) {
        const std::unique_ptr<TEncryptedMessage> encrypted = prepared.format->Encrypt(
            prepared.Payload(), prepared.key, prepared.options, FreshRandom(request, *prepared.format), engines);
        encrypted->WriteDeclaration(*declaration->sink, declaration->lineBreak);
        result.engineRan = encrypted->EngineRan();
        return;
    }
    WriteGeneratedSource(request, engines, prepared, result);
}

// The work of GenerateSource, which wipes what its frames left on the
// stack once it is done.
[[gnu::noinline]] TGenerationResult GenerateSourceOnStack(const TGenerationRequest& request,
                                                          const TCryptoEngines& engines)
{
    TGenerationResult result;
    TPrepared prepared;
    result.status = Prepare(request, prepared, result);
    result.format = prepared.format;
    result.iterations = prepared.format != nullptr ? prepared.format->Iterations(prepared.options) : 0;
    if (result.status == TGenerationStatus::Written) {
        Emit(request, engines, prepared, result);
    }
    return result;
}

// ---- Updates ----

// Whether a Pascal text's first word, past blanks and comments, is "unit":
// a single message is written again from a unit's template or a program's,
// as it was.
bool StartsAsUnit(std::string_view text)
{
    std::size_t at = text.size() - WithoutByteOrderMark(text).size();
    for (;;) {
        while (at < text.size() && static_cast<unsigned char>(text[at]) <= 0x20) {
            ++at;
        }
        std::size_t end = std::string_view::npos;
        if (text.substr(at, 1) == "{") {
            end = text.find('}', at);
            end = end == std::string_view::npos ? end : end + 1;
        } else if (text.substr(at, 2) == "(*") {
            end = text.find("*)", at + 2);
            end = end == std::string_view::npos ? end : end + 2;
        } else if (text.substr(at, 2) == "//") {
            end = text.find('\n', at);
        } else {
            break;
        }
        if (end == std::string_view::npos) {
            return false;
        }
        at = end;
    }
    const auto identifier = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    return EqualIgnoringCase(text.substr(at, 4), "unit") && (at + 4 == text.size() || !identifier(text[at + 4]));
}

bool SameSecrets(const std::vector<TNamedSecret>& a, const std::vector<TNamedSecret>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TNamedSecret& x, const TNamedSecret& y) {
        return x.name == y.name && x.kind == y.kind && x.value == y.value;
    });
}

// A trimmed key, refused as when a file is written; the status that stops
// the update otherwise.
std::optional<TUpdateStatus> KeyProblem(std::string_view trimmedKey)
{
    const std::optional<TKeyProblem> problem = KeyProblemOf(trimmedKey);
    if (!problem) {
        return std::nullopt;
    }
    return *problem == TKeyProblem::Empty ? TUpdateStatus::KeyEmpty : TUpdateStatus::KeyHasLineBreak;
}

// The text a trimmed key is refused with when it opens a file.
void RefuseKeyToOpen(std::string_view trimmedKey)
{
    if (const std::optional<TKeyProblem> problem = KeyProblemOf(trimmedKey)) {
        if (*problem == TKeyProblem::Empty) {
            throw TCorvaneError(TFailure{TFailureKind::KeyEmpty, {}, 0, 0, {}, {}});
        }
        throw TCorvaneError(TFailure{.kind = TFailureKind::KeyHasLineBreak});
    }
}

// The secrets once the changes are applied, or the status that stops the
// update (and in result.name the secret it concerns).
std::optional<TUpdateStatus> ApplyChanges(const TUpdateRequest& request, std::vector<TNamedSecret>& secrets,
                                          TUpdateResult& result)
{
    const auto find = [&](std::string_view name) {
        return std::find_if(secrets.begin(), secrets.end(),
                            [&](const TNamedSecret& secret) { return EqualIgnoringCase(secret.name, name); });
    };
    // Every name to remove is checked before any value is asked for.
    for (const std::string& name : request.removals) {
        if (find(name) == secrets.end()) {
            result.name = name;
            return TUpdateStatus::UnknownSecret;
        }
    }
    std::uint64_t size = 0;
    for (const TSecretChange& change : request.secrets) {
        // Refused by the front end before an update is asked for.
        if (const std::optional<std::string> problem = SecretNameProblem(change.name)) {
            throw TCorvaneError("The secret's name \"" + change.name + "\" " + *problem);
        }
        TSecretString value = Utf8Payload(change.value(), change.kind, SecretTooLarge(change.name), change.name);
        if (change.kind == TPayloadKind::Text && value.empty()) {
            result.name = change.name;
            return TUpdateStatus::MessageEmpty;
        }
        const auto existing = find(change.name);
        if (existing == secrets.end()) {
            secrets.push_back({change.name, change.kind, std::move(value)});
        } else {
            *existing = TNamedSecret{change.name, change.kind, std::move(value)};
        }
    }
    for (const std::string& name : request.removals) {
        secrets.erase(find(name));
    }
    if (secrets.empty()) {
        return TUpdateStatus::NoSecretLeft;
    }
    if (secrets.size() > MaxSecrets) {
        throw TCorvaneError(TFailure{TFailureKind::SecretsOverCount, {}, secrets.size(), MaxSecrets, {}, {}});
    }
    for (const TNamedSecret& secret : secrets) {
        size += secret.value.size();
        if (size > MaxMessageSize) {
            throw SecretsTooLarge(secret.name);
        }
    }
    return std::nullopt;
}

// What the update is to write: a set's secrets or a single message, and
// the cost.
struct TUpdateContent {
    TPayloadKind kind = TPayloadKind::Set;
    std::vector<TNamedSecret> secrets;
    TSecretString message;
    std::uint32_t iterations = 0;
};

// Whether what a file opened to is exactly the content meant.
bool HoldsContent(const TOpenedSource& opened, const TUpdateContent& content)
{
    return opened.keyMatched && opened.kind == content.kind && opened.iterations == content.iterations &&
           (content.kind == TPayloadKind::Set ? SameSecrets(opened.secrets, content.secrets)
                                              : opened.message == content.message);
}

[[gnu::noinline]] TUpdateResult UpdateSourceOnStack(const TUpdateRequest& request, const TCryptoEngines& engines)
{
    TUpdateResult result;
    const std::optional<std::string> bytes =
        ReadFileBytes(request.path, MaxGeneratedSourceSize, TInputKind::RegularFile);
    if (!bytes) {
        throw TCorvaneError(TFailure{TFailureKind::LargerThanOurs, request.path, 0, MaxGeneratedSourceSize, {}, {}});
    }
    const TReadSource source = ReadGeneratedSource(*bytes, request.path, MaxOpenedIterations);
    const TFormat& format = *source.format;
    result.format = source.format;
    if (!format.ChecksKey()) {
        result.status = TUpdateStatus::NoKeyCheck;
        return result;
    }
    const bool isSet = format.PayloadKind(nullptr) == TPayloadKind::Set;
    result.kind = isSet ? TPayloadKind::Set : TPayloadKind::Text;
    // Asked of the wrong kind of file: told before any key is asked for.
    if (isSet && request.message) {
        result.status = TUpdateStatus::NotAMessage;
        return result;
    }
    if (!isSet && (!request.secrets.empty() || !request.removals.empty() || request.like)) {
        result.status = TUpdateStatus::NotASet;
        return result;
    }

    // The old key, and nothing else read or asked for until it opens the file.
    const TSecretString oldKeyText = KeyText(request.key(), format.Encoding());
    const std::string_view oldKey = TrimControlBytes(oldKeyText);
    RefuseKeyToOpen(oldKey);
    TOpenedSource opened = source.declaration->Open(oldKey, engines);
    if (!opened.keyMatched) {
        result.status = TUpdateStatus::WrongKey;
        return result;
    }
    result.kind = opened.kind;

    TUpdateContent content;
    content.kind = opened.kind;
    content.iterations = request.iterations.value_or(opened.iterations);
    if (isSet) {
        content.secrets = opened.secrets;
        if (const std::optional<TUpdateStatus> stop = ApplyChanges(request, content.secrets, result)) {
            result.status = *stop;
            return result;
        }
        if (request.like) {
            std::vector<TSecretLayout> layout;
            for (const TNamedSecret& secret : content.secrets) {
                layout.push_back({secret.name, secret.kind});
            }
            if (layout != *request.like) {
                result.status = TUpdateStatus::Unlike;
                result.layout = std::move(layout);
                return result;
            }
        }
    } else if (request.message) {
        content.kind = request.binary ? TPayloadKind::Binary : TPayloadKind::Text;
        content.message = Utf8Payload(request.message(), content.kind, MessageTooLarge());
        if (content.message.empty()) {
            result.status = TUpdateStatus::MessageEmpty;
            return result;
        }
    } else {
        content.message = opened.message;
    }
    result.kind = content.kind;
    result.iterations = content.iterations;

    TSecretString newKeyText;
    std::string_view newKey = oldKey;
    if (request.newKey) {
        newKeyText = KeyText(request.newKey(), format.Encoding());
        newKey = TrimControlBytes(newKeyText);
        if (const std::optional<TUpdateStatus> problem = KeyProblem(newKey)) {
            result.status = *problem;
            return result;
        }
    }
    // Build tools go by modification times: the same content under the
    // same key and cost is not written again.
    if (newKey == oldKey && HoldsContent(opened, content)) {
        result.status = TUpdateStatus::Unchanged;
        return result;
    }

    const std::string templatePath = request.templatePath(format, StartsAsUnit(*bytes));
    TTemplateRead templateRead = ReadTemplate(templatePath, format.ExtraPlaceholders());
    if (templateRead.failure) {
        std::rethrow_exception(templateRead.failure);
    }
    const TTemplate& filled = *templateRead.source;
    if (filled.Format() == nullptr || filled.Format()->Placeholder() != format.Placeholder() ||
        filled.SecondFormat() != nullptr || filled.RepeatsPlaceholder()) {
        result.status = TUpdateStatus::NoFormatPlaceholder;
        return result;
    }
    const std::span<const std::string_view> extras = format.ExtraPlaceholders();
    for (std::size_t extra = 0; extra < extras.size(); ++extra) {
        if (!filled.HasExtraPlaceholder(extra)) {
            throw TemplateLacks(templatePath, extras[extra], format);
        }
    }

    // A changed content under fresh random bytes, never the file's own.
    std::vector<std::uint8_t> random(format.RandomSize());
    (request.randomBytes ? request.randomBytes : platform::RandomBytes)(random);
    THeldMessage message(content.message, THeldMessage::TTrim::None);
    const std::unique_ptr<TFormatOptions> options = format.OptionsFor(content.kind, content.iterations);
    const std::unique_ptr<TEncryptedMessage> encrypted =
        format.Encrypt(TPayload{&message, content.secrets}, newKey, options.get(), random, engines);

    const std::string programName = platform::ChangeFileExt(platform::ExtractFileName(request.path), "");
    const std::optional<std::string> baseName = platform::TextFromUtf8(programName);
    if (!baseName) {
        throw TCorvaneError(
            TFailure{TFailureKind::FileNameNotInCodePage, request.path, platform::TextCodePage(), 0, {}, {}});
    }
    const auto writeSource = [&](TTextSink& sink) {
        WriteFilled(filled, *baseName, *encrypted, sink, result.engineRan);
    };
    TCountingSink size;
    writeSource(size);
    if (size.Count() > MaxGeneratedSourceSize) {
        throw TCorvaneError(
            TFailure{TFailureKind::UpdatedTooLarge, request.path, size.Count(), MaxGeneratedSourceSize, {}, {}});
    }
    // Read back as a file is opened, and opened with the new key.
    const auto readsBack = [&](std::string_view written) {
        try {
            const TReadSource back =
                ReadGeneratedSource(written, request.path, std::max(MaxOpenedIterations, content.iterations));
            return back.format == &format && HoldsContent(back.declaration->Open(newKey, engines), content);
        } catch (const TCorvaneError&) {
            return false;
        }
    };
    if (!ReplaceFileContentChecked(request.path, writeSource, MaxGeneratedSourceSize, readsBack)) {
        result.status = TUpdateStatus::ReadBackMismatch;
    }
    return result;
}

// The key for a file read, refused as when the file was written, before
// any derivation; the file opened with it.
TOpenedSource OpenWithKey(const TReadSource& source, const std::function<TUserText()>& key,
                          const TCryptoEngines& engines, const TMessageOutput& output)
{
    const TSecretString keyText = KeyText(key(), source.format->Encoding());
    const std::string_view trimmedKey = TrimControlBytes(keyText);
    // Refused as when the file was written, before any derivation.
    RefuseKeyToOpen(trimmedKey);
    return source.declaration->Open(trimmedKey, engines, output);
}

[[gnu::noinline]] TOpenedSource OpenGeneratedFileOnStack(const std::string& path, const std::function<TUserText()>& key,
                                                         const TCryptoEngines& engines, const TMessageOutput& output)
{
    std::optional<std::unique_ptr<const TSourceText>> text = OpenSourceText(path, MaxGeneratedSourceSize);
    if (!text) {
        throw TCorvaneError(TFailure{TFailureKind::LargerThanOurs, path, 0, MaxGeneratedSourceSize, {}, {}});
    }
    return OpenWithKey(ReadGeneratedSource(std::move(*text), path, MaxOpenedIterations), key, engines, output);
}

} // namespace

TOpenedSource OpenGeneratedBytes(std::string_view fileBytes, std::string_view displayName,
                                 const std::function<TUserText()>& key, std::uint32_t maxIterations,
                                 const TCryptoEngines& engines)
{
    return OpenWithKey(ReadGeneratedSource(fileBytes, displayName, maxIterations), key, engines, {});
}

TGenerationResult GenerateSource(const TGenerationRequest& request, const TCryptoEngines& engines)
{
    const TStackWipe wipe;
    return GenerateSourceOnStack(request, engines);
}

TOpenedSource OpenGeneratedFile(const std::string& path, const std::function<TUserText()>& key,
                                const TCryptoEngines& engines, const TMessageOutput& output)
{
    const TStackWipe wipe;
    return OpenGeneratedFileOnStack(path, key, engines, output);
}

TUpdateResult UpdateSource(const TUpdateRequest& request, const TCryptoEngines& engines)
{
    const TStackWipe wipe;
    return UpdateSourceOnStack(request, engines);
}

} // namespace corvane
