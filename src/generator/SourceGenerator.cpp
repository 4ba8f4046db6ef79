// SPDX-License-Identifier: MIT
#include "SourceGenerator.h"

#include "CorvaneError.h"
#include "EncryptCommand.h"
#include "FileAccess.h"
#include "GeneratedSource.h"
#include "Sealed.h"
#include "SourceReader.h"
#include "TextRules.h"

#include "Paths.h"
#include "Random.h"
#include "Text.h"

#include <array>
#include <exception>
#include <memory>

namespace corvane {
namespace {

// A typed text in the encoding texts are encrypted in, or refused: a
// best-fit neighbour would encrypt another text than the one typed.
std::string Converted(std::optional<std::string> text, std::string_view what)
{
    if (!text) {
        throw TCorvaneError(platform::CannotHoldText(what));
    }
    return std::move(*text);
}

// "64 KiB", "372 MiB", "1 GiB": a limit as the user reads it.
std::string SizeText(std::uint64_t bytes)
{
    constexpr std::array<std::string_view, 4> units = {"bytes", "KiB", "MiB", "GiB"};
    std::size_t unit = 0;
    while (unit + 1 < units.size() && bytes >= 1024 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + " " + std::string(units[unit]);
}

std::string MessageTooLarge()
{
    return "The message is larger than " + SizeText(MaxMessageSize) +
           "; its generated file could not be read back";
}

// A file's bytes ("-": standard input), refused with tooLarge past limit.
std::string ReadUserFile(const std::string& path, std::uint64_t limit, const std::string& tooLarge)
{
    std::optional<std::string> bytes = path == "-" ? ReadStandardInput(limit) : ReadFileBytes(path, limit);
    if (!bytes) {
        throw TCorvaneError(tooLarge);
    }
    return std::move(*bytes);
}

std::unique_ptr<TMessageReader> OpenClassicMessage(const TUserText& message)
{
    if (message.form == TUserText::TForm::File) {
        return OpenMessage(message.value, MaxMessageSize, MessageTooLarge());
    }
    if (message.value.size() > MaxMessageSize) {
        throw TCorvaneError(MessageTooLarge());
    }
    return std::make_unique<THeldMessage>(Converted(platform::TextFromUtf8(message.value), "message"));
}

// The key as the format encrypts under it: classic, in the texts'
// encoding; sealed, in UTF-8. A key file that names its encoding with a
// byte-order mark gives the text typed, whichever editor wrote it. A key is
// one line: one of more than MaxKeySize bytes once trimmed is refused, and
// of a file no more is read than such a key in UTF-16 with its line end.
std::string KeyText(const TUserText& key, bool sealed)
{
    const std::string tooLong = "The key is longer than " + SizeText(MaxKeySize) + "; a key is a single line of text";
    std::string text = key.value;
    bool typed = key.form == TUserText::TForm::Typed;
    if (!typed) {
        text = ReadUserFile(key.value, 2 * MaxKeySize + 8, tooLong);
        if (std::optional<std::string> marked = TextAfterByteOrderMark(text, "key")) {
            text = std::move(*marked);
            typed = true; // UTF-8 now, as a typed key
        }
    }
    if (TrimControlBytes(text).size() > MaxKeySize) {
        throw TCorvaneError(tooLong);
    }
    if (sealed) {
        if (!IsValidUtf8(text)) {
            throw TCorvaneError("The key is not valid UTF-8 text");
        }
        return text;
    }
    // An unmarked key file is the texts' bytes already.
    return typed ? Converted(platform::TextFromUtf8(text), "key") : text;
}

// A text of the sealed format: UTF-8 on every system, whatever the code
// page; a file's byte-order mark dropped.
std::string SealedMessageText(const TUserText& text)
{
    std::string bytes = text.form == TUserText::TForm::File ? ReadUserFile(text.value, MaxMessageSize, MessageTooLarge())
                                                            : text.value;
    if (bytes.size() > MaxMessageSize) {
        throw TCorvaneError(MessageTooLarge());
    }
    if (!IsValidUtf8(bytes)) {
        throw TCorvaneError("The message is not valid UTF-8 text; to seal bytes as they are, give them with --binary");
    }
    if (text.form == TUserText::TForm::File) {
        bytes.erase(0, bytes.size() - WithoutByteOrderMark(bytes).size());
    }
    return bytes;
}

// Whether a trimmed key can be used (Written), or why not: nothing is left
// of it, or it has more than one line, which no program's one-line prompt
// could take back.
TGenerationStatus CheckKey(std::string_view trimmedKey) noexcept
{
    if (trimmedKey.empty()) {
        return TGenerationStatus::KeyEmpty;
    }
    if (trimmedKey.find_first_of("\r\n") != std::string_view::npos) {
        return TGenerationStatus::KeyHasLineBreak;
    }
    return TGenerationStatus::Written;
}

// Counts what it is given.
class TCountingSink final : public TTextSink {
public:
    void Append(std::string_view bytes) override { FCount += bytes.size(); }
    std::uint64_t Count() const noexcept { return FCount; }

private:
    std::uint64_t FCount = 0;
};

std::span<const std::uint8_t> AsBytes(std::string_view text) noexcept
{
    // std::uint8_t is unsigned char, which may alias any object.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}


// The salt and initial vector an existing sealed output was made with, when
// it was made for this kind and iteration count: sealing the same message
// under them gives the same file, which is then left untouched.
std::optional<std::pair<TSealedSalt, TSealedIV>> ReusableRandom(const std::string& outputPath, TSealedKind kind,
                                                                std::uint32_t iterations)
{
    const std::optional<std::string> existing = ReadRegularFileUpTo(outputPath, MaxGeneratedSourceSize);
    if (!existing) {
        return std::nullopt;
    }
    try {
        const TGeneratedSource source = ReadGeneratedSource(*existing, outputPath);
        const auto* sealedSource = std::get_if<TSealedSource>(&source);
        if (sealedSource == nullptr) {
            return std::nullopt;
        }
        const std::optional<TSealedHeaderFields> fields = ReadSealedHeader(sealedSource->header);
        if (!fields || fields->kind != kind || fields->iterations != iterations) {
            return std::nullopt;
        }
        return std::pair{fields->salt, sealedSource->iv};
    } catch (const TCorvaneError&) {
        return std::nullopt; // not ours, or damaged: written afresh
    }
}

} // namespace

TGenerationResult GenerateSource(const TGenerationRequest& request)
{
    TGenerationResult result;
    const auto* file = std::get_if<TSourceFileOutput>(&request.output);

    // The template decides the format before the texts are read, but a
    // failure to read it is told where it always was: after them.
    std::optional<TTemplate> source;
    std::exception_ptr templateFailure;
    if (file != nullptr) {
        try {
            source.emplace(TTemplate::Read(file->templatePath));
        } catch (const TCorvaneError&) {
            templateFailure = std::current_exception();
        }
    }
    // A template no text fits is told at once.
    if (source && source->Format() == TTemplateFormat::Both) {
        throw TCorvaneError("The template \"" + file->templatePath +
                            "\" holds both $MENSAJECIFRADO$ and $MENSAJESELLADO$; it can take only one of them");
    }
    if (source && source->Format() == TTemplateFormat::SealedTwice) {
        throw TCorvaneError("The template \"" + file->templatePath +
                            "\" holds $MENSAJESELLADO$ more than once; a sealed message's constants can be declared "
                            "only once");
    }
    const bool sealed = file == nullptr ? request.sealed : source && source->Format() == TTemplateFormat::Sealed;
    if (file != nullptr && source && (request.sealed || request.binary) && !sealed) {
        result.status = TGenerationStatus::NotSealed;
        return result;
    }
    result.sealed = sealed;

    // The message, and then the key, trimmed. A sealed payload is held
    // whole: its tag comes before it in the file.
    std::unique_ptr<TMessageReader> message;
    std::string payload;
    if (!sealed) {
        message = OpenClassicMessage(request.message);
    } else {
        if (request.binary) {
            payload = request.message.form == TUserText::TForm::File
                          ? ReadUserFile(request.message.value, MaxMessageSize, MessageTooLarge())
                          : request.message.value;
            if (payload.size() > MaxMessageSize) {
                throw TCorvaneError(MessageTooLarge());
            }
        } else {
            payload = SealedMessageText(request.message);
            const std::string_view trimmed = TrimControlBytes(payload);
            payload = std::string(trimmed);
        }
        message = std::make_unique<TMemoryMessage>(payload);
    }
    if (message->Size() == 0) {
        result.status = TGenerationStatus::MessageEmpty;
        return result;
    }
    const std::string keyText = KeyText(request.key(), sealed);
    const std::string_view key = TrimControlBytes(keyText);
    result.status = CheckKey(key);
    if (result.status != TGenerationStatus::Written) {
        return result;
    }
    if (templateFailure) {
        std::rethrow_exception(templateFailure);
    }
    const TSealedKind kind = request.binary ? TSealedKind::Binary : TSealedKind::Text;
    const auto seal = [&](const TSealedSalt& salt, const TSealedIV& iv) {
        result.engineRan = request.engine;
        return SealMessage(AsBytes(key), kind, request.iterations, salt, iv, AsBytes(payload), request.shaEngine,
                           request.engine);
    };
    const auto freshSeal = [&] {
        TSealedSalt salt;
        TSealedIV iv;
        const auto fill = request.randomBytes ? request.randomBytes : platform::RandomBytes;
        fill(salt);
        fill(iv);
        return seal(salt, iv);
    };

    // The message is encrypted as it is written, once per placeholder,
    // never held whole.
    std::optional<TSealedMessage> sealedMessage;
    const auto writeDeclaration = [&](TTextSink& sink, std::string_view lineBreak) {
        if (sealed) {
            WriteSealedDeclaration(*sealedMessage, lineBreak, sink);
        } else {
            result.engineRan = WriteCiphertextDeclaration(*message, key, lineBreak, sink, request.engine);
        }
    };

    if (file == nullptr) {
        if (sealed) {
            sealedMessage = freshSeal();
        }
        const auto& declaration = std::get<TDeclarationOutput>(request.output);
        writeDeclaration(*declaration.sink, declaration.lineBreak);
        return result;
    }

    result.templateEmpty = source->Empty();
    result.templateHasDeclaration = source->HasDeclarationPlaceholder();
    result.templateHasName = source->HasNamePlaceholder();
    const std::optional<std::string> chosenPath = file->askSavePath();
    if (!chosenPath || chosenPath->empty()) {
        result.status = TGenerationStatus::Cancelled;
        return result;
    }
    result.outputPath = platform::ChangeFileExt(*chosenPath, ".pas");
    // The name goes into the program text in the encoding of the texts;
    // a name that has no form there is refused, never spelt otherwise.
    const std::optional<std::string> baseName =
        platform::TextFromUtf8(platform::ChangeFileExt(platform::ExtractFileName(*chosenPath), ""));
    if (!baseName) {
        throw TCorvaneError("Cannot create file \"" + result.outputPath + "\". " +
                            platform::CannotHoldText("file name"));
    }
    const auto writeSource = [&](TTextSink& sink) { source->WriteFilled(*baseName, writeDeclaration, sink); };
    // Build tools go by modification times: an output that would come out
    // the same is left as it is, so that nothing is compiled again; so is
    // one whose line ends a checkout turned into LF.
    if (sealed) {
        if (const auto reused = ReusableRandom(result.outputPath, kind, request.iterations)) {
            sealedMessage = seal(reused->first, reused->second);
            if (FileHoldsSameText(result.outputPath, writeSource)) {
                result.status = TGenerationStatus::Unchanged;
                return result;
            }
        }
        // Never the same salt and initial vector for another message.
        sealedMessage = freshSeal();
        // What --open cannot read back is not written: it could neither be
        // checked nor, being unreadable, be left untouched next time.
        TCountingSink size;
        writeSource(size);
        if (size.Count() > request.maxSealedFileSize) {
            throw TCorvaneError("Cannot create file \"" + result.outputPath + "\". It would be larger than " +
                                SizeText(request.maxSealedFileSize) +
                                ", the most --open reads back; the message is too long to be sealed");
        }
    } else if (FileHoldsSameText(result.outputPath, writeSource)) {
        result.status = TGenerationStatus::Unchanged;
        return result;
    }
    ReplaceFileContent(result.outputPath, writeSource);
    return result;
}

TOpenedSource OpenGeneratedFile(const std::string& path, const std::function<TUserText()>& key)
{
    const std::optional<std::string> bytes =
        ReadFileBytes(path, MaxGeneratedSourceSize, TInputKind::RegularFile);
    if (!bytes) {
        throw TCorvaneError("\"" + path + "\" is not a file Corvane wrote: it is larger than " +
                            SizeText(MaxGeneratedSourceSize));
    }
    const TGeneratedSource source = ReadGeneratedSource(*bytes, path);
    const bool sealed = std::holds_alternative<TSealedSource>(source);
    const std::string keyText = KeyText(key(), sealed);
    // Refused as when the file was written, before any derivation.
    switch (CheckKey(TrimControlBytes(keyText))) {
    case TGenerationStatus::KeyEmpty:
        throw TCorvaneError("The key is empty");
    case TGenerationStatus::KeyHasLineBreak:
        throw TCorvaneError(std::string(KeyHasLineBreakText));
    default:
        break;
    }
    return OpenGeneratedSource(*bytes, keyText, path);
}

} // namespace corvane
