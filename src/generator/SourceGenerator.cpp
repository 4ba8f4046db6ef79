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

std::string ReadUserFile(const std::string& path)
{
    return path == "-" ? ReadStandardInput() : ReadFileBytes(path);
}

std::unique_ptr<TMessageReader> OpenClassicMessage(const TUserText& message)
{
    if (message.form == TUserText::TForm::File) {
        return OpenMessage(message.value);
    }
    return std::make_unique<THeldMessage>(Converted(platform::TextFromUtf8(message.value), "message"));
}

std::string ClassicKey(const TUserText& key)
{
    if (key.form == TUserText::TForm::File) {
        return Converted(platform::KeyFromFileBytes(ReadUserFile(key.value)), "key");
    }
    return Converted(platform::TextFromUtf8(key.value), "key");
}

// A text of the sealed format: UTF-8 on every system, whatever the code
// page; a file's byte-order mark dropped.
std::string SealedText(const TUserText& text, std::string_view what, std::string_view refusal)
{
    std::string bytes = text.form == TUserText::TForm::File ? ReadUserFile(text.value) : text.value;
    if (!IsValidUtf8(bytes)) {
        throw TCorvaneError("The " + std::string(what) + " is not valid UTF-8 text" + std::string(refusal));
    }
    if (text.form == TUserText::TForm::File) {
        bytes.erase(0, bytes.size() - WithoutByteOrderMark(bytes).size());
    }
    return bytes;
}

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
    // A template for both formats is told at once: no text fits it.
    if (source && source->Format() == TTemplateFormat::Both) {
        throw TCorvaneError("The template \"" + file->templatePath +
                            "\" holds both $MENSAJECIFRADO$ and $MENSAJESELLADO$; it can take only one of them");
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
            payload = request.message.form == TUserText::TForm::File ? ReadUserFile(request.message.value)
                                                                      : request.message.value;
        } else {
            payload = SealedText(request.message, "message", "; to seal bytes as they are, give them with --binary");
            const std::string_view trimmed = TrimControlBytes(payload);
            payload = std::string(trimmed);
        }
        message = std::make_unique<TMemoryMessage>(payload);
    }
    if (message->Size() == 0) {
        result.status = TGenerationStatus::MessageEmpty;
        return result;
    }
    const TUserText keyGiven = request.key();
    const std::string keyText = sealed ? SealedText(keyGiven, "key", "") : ClassicKey(keyGiven);
    const std::string_view key = TrimControlBytes(keyText);
    if (key.empty()) {
        result.status = TGenerationStatus::KeyEmpty;
        return result;
    }
    if (key.find_first_of("\r\n") != std::string_view::npos) {
        result.status = TGenerationStatus::KeyHasLineBreak;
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
    // the same is left as it is, so that nothing is compiled again.
    if (sealed) {
        if (const auto reused = ReusableRandom(result.outputPath, kind, request.iterations)) {
            sealedMessage = seal(reused->first, reused->second);
            if (FileHoldsExactly(result.outputPath, writeSource)) {
                result.status = TGenerationStatus::Unchanged;
                return result;
            }
        }
        // Never the same salt and initial vector for another message.
        sealedMessage = freshSeal();
    } else if (FileHoldsExactly(result.outputPath, writeSource)) {
        result.status = TGenerationStatus::Unchanged;
        return result;
    }
    ReplaceFileContent(result.outputPath, writeSource);
    return result;
}

TOpenedSource OpenGeneratedFile(const std::string& path, const std::function<TUserText()>& key)
{
    const std::string bytes = ReadFileBytes(path, MaxGeneratedSourceSize);
    const TGeneratedSource source = ReadGeneratedSource(bytes, path);
    const bool sealed = std::holds_alternative<TSealedSource>(source);
    const TUserText keyGiven = key();
    const std::string keyText = sealed ? SealedText(keyGiven, "key", "") : ClassicKey(keyGiven);
    if (TrimControlBytes(keyText).empty()) {
        throw TCorvaneError("The key is empty");
    }
    return OpenGeneratedSource(bytes, keyText, path);
}

} // namespace corvane
