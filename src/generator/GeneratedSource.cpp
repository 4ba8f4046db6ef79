// SPDX-License-Identifier: MIT
#include "GeneratedSource.h"

#include "CorvaneError.h"
#include "FileAccess.h"
#include "Text.h"
#include "TextRules.h"

#include <algorithm>

namespace corvane {
namespace {

constexpr std::string_view DeclarationPlaceholder = "$MENSAJECIFRADO$";
constexpr std::string_view NamePlaceholder = "$NOMBREPROGRAMA$";

// Hands the declaration's pieces on unlooked-at: they come with CR LF
// breaks, start with "T" and hold no NUL.
class TDeclarationSink final : public TTextSink {
public:
    explicit TDeclarationSink(TLineEndNormalizer& out) noexcept : FOut(out) {}
    void Append(std::string_view bytes) override { FOut.PutNormalized(bytes); }

private:
    TLineEndNormalizer& FOut;
};

} // namespace

std::string TemplatePathFor(std::string_view executablePath)
{
    return ChangeFileExt(executablePath, ".dat");
}

TTemplate::TTemplate(std::string_view text) : FText(NormalizeLineEnds(text))
{
    // The declaration placeholders are replaced first: a name placeholder
    // that overlaps one is no longer there to be found. The declaration
    // holds no "$", so no name placeholder can reach into it.
    for (const std::string_view stretch : SplitIgnoringCase(FText, DeclarationPlaceholder)) {
        FPieces.push_back(SplitIgnoringCase(stretch, NamePlaceholder));
    }
}

TTemplate TTemplate::Read(const std::string& path)
{
    return TTemplate(ReadFileBytes(path));
}

void TTemplate::WriteFilled(std::string_view baseName, const TDeclarationWriter& declaration, TTextSink& sink) const
{
    // Every piece of the template is in CR LF form already and never
    // begins with a lone LF; only the name can hold stray CR, LF or NUL,
    // which the normalizer turns into line ends as a new split would.
    TLineEndNormalizer out(sink);
    for (std::size_t stretch = 0; stretch < FPieces.size(); ++stretch) {
        if (stretch > 0) {
            TDeclarationSink declarationSink(out);
            declaration(declarationSink, "\r\n");
        }
        for (std::size_t piece = 0; piece < FPieces[stretch].size(); ++piece) {
            if (piece > 0) {
                out.Put(baseName);
            }
            out.PutNormalized(FPieces[stretch][piece]);
        }
    }
    out.Finish();
}

bool TTemplate::HasNamePlaceholder() const noexcept
{
    return std::any_of(FPieces.begin(), FPieces.end(), [](const auto& pieces) { return pieces.size() > 1; });
}

void WriteGeneratedSource(const TDeclarationWriter& declaration, const std::string& templatePath,
                          const TAskSavePath& askSavePath)
{
    WriteGeneratedSource(declaration, TTemplate::Read(templatePath), askSavePath);
}

void WriteGeneratedSource(const TDeclarationWriter& declaration, const TTemplate& source,
                          const TAskSavePath& askSavePath)
{
    const std::optional<std::string> chosenPath = askSavePath();
    if (!chosenPath || chosenPath->empty()) {
        return;
    }
    const std::string outputPath = ChangeFileExt(*chosenPath, ".pas");
    // The name goes into the program text in the encoding of the texts;
    // a name that has no form there is refused, never spelt otherwise.
    const std::optional<std::string> baseName =
        platform::TextFromUtf8(ChangeFileExt(ExtractFileName(*chosenPath), ""));
    if (!baseName) {
        throw TCorvaneError("Cannot create file \"" + outputPath + "\". " +
                            platform::CannotHoldText("file name"));
    }
    ReplaceFileContent(outputPath, [&](TTextSink& sink) { source.WriteFilled(*baseName, declaration, sink); });
}

void WriteGeneratedSource(std::string_view declaration, const std::string& templatePath,
                          const TAskSavePath& askSavePath)
{
    WriteGeneratedSource(
        [declaration](TTextSink& sink, std::string_view lineBreak) {
            for (std::size_t from = 0; from <= declaration.size();) {
                const std::size_t cr = std::min(declaration.find('\r', from), declaration.size());
                sink.Append(declaration.substr(from, cr - from));
                if (cr < declaration.size()) {
                    sink.Append(lineBreak);
                }
                from = cr + 1;
            }
        },
        templatePath, askSavePath);
}

} // namespace corvane
