// SPDX-License-Identifier: MIT
#include "SourceGenerator.h"

#include "CorvaneError.h"
#include "EncryptCommand.h"
#include "FileAccess.h"
#include "GeneratedSource.h"
#include "TextRules.h"

#include "Paths.h"
#include "Text.h"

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

// A typed message held in memory, trimmed.
class TTypedMessage final : public TMessageReader {
public:
    explicit TTypedMessage(std::string text) : FText(std::move(text)), FMessage(TrimControlBytes(FText)) {}
    std::uint64_t Size() const override { return FMessage.Size(); }
    void ReadAt(std::uint64_t offset, std::span<char> buffer) override { FMessage.ReadAt(offset, buffer); }

private:
    std::string FText;
    TMemoryMessage FMessage;
};

std::unique_ptr<TMessageReader> OpenUserMessage(const TUserText& message)
{
    if (message.form == TUserText::TForm::File) {
        return OpenMessage(message.value);
    }
    return std::make_unique<TTypedMessage>(Converted(platform::TextFromUtf8(message.value), "message"));
}

std::string KeyText(const TUserText& key)
{
    if (key.form == TUserText::TForm::File) {
        const std::string bytes = key.value == "-" ? ReadStandardInput() : ReadFileBytes(key.value);
        return Converted(platform::KeyFromFileBytes(bytes), "key");
    }
    return Converted(platform::TextFromUtf8(key.value), "key");
}

} // namespace

TGenerationResult GenerateSource(const TGenerationRequest& request)
{
    TGenerationResult result;
    const std::unique_ptr<TMessageReader> message = OpenUserMessage(request.message);
    if (message->Size() == 0) {
        result.status = TGenerationStatus::MessageEmpty;
        return result;
    }
    const std::string keyText = KeyText(request.key());
    const std::string_view key = TrimControlBytes(keyText);
    if (key.empty()) {
        result.status = TGenerationStatus::KeyEmpty;
        return result;
    }
    if (key.find_first_of("\r\n") != std::string_view::npos) {
        result.status = TGenerationStatus::KeyHasLineBreak;
        return result;
    }

    // The message is encrypted as it is written, once per placeholder,
    // never held whole.
    const auto writeDeclaration = [&](TTextSink& sink, std::string_view lineBreak) {
        result.engineRan = WriteCiphertextDeclaration(*message, key, lineBreak, sink, request.engine);
    };

    if (const auto* declaration = std::get_if<TDeclarationOutput>(&request.output)) {
        writeDeclaration(*declaration->sink, declaration->lineBreak);
        return result;
    }

    const auto& file = std::get<TSourceFileOutput>(request.output);
    const TTemplate source = TTemplate::Read(file.templatePath);
    result.templateEmpty = source.Empty();
    result.templateHasDeclaration = source.HasDeclarationPlaceholder();
    result.templateHasName = source.HasNamePlaceholder();

    const std::optional<std::string> chosenPath = file.askSavePath();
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
    const auto writeSource = [&](TTextSink& sink) { source.WriteFilled(*baseName, writeDeclaration, sink); };
    // Build tools go by modification times: an output that would come out
    // the same is left as it is, so that nothing is compiled again.
    if (FileHoldsExactly(result.outputPath, writeSource)) {
        result.status = TGenerationStatus::Unchanged;
        return result;
    }
    ReplaceFileContent(result.outputPath, writeSource);
    return result;
}

} // namespace corvane
