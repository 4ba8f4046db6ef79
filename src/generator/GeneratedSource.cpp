// SPDX-License-Identifier: MIT
#include "GeneratedSource.h"

#include "CorvaneError.h"
#include "FileAccess.h"
#include "SourceReader.h"
#include "TextRules.h"

#include "Paths.h"

#include <algorithm>

namespace corvane {
namespace {

constexpr std::string_view ClassicPlaceholder = "$MENSAJECIFRADO$";
constexpr std::string_view SealedPlaceholder = "$MENSAJESELLADO$";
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
    return platform::ChangeFileExt(executablePath, ".dat");
}

TTemplate::TTemplate(std::string_view text) : FText(NormalizeLineEnds(text))
{
    // The declaration placeholders are replaced first: a name placeholder
    // that overlaps one is no longer there to be found. The declaration
    // holds no "$", so no name placeholder can reach into it.
    std::vector<std::string_view> stretches = SplitIgnoringCase(FText, ClassicPlaceholder);
    const bool classic = stretches.size() > 1;
    const std::size_t sealedCount = SplitIgnoringCase(FText, SealedPlaceholder).size() - 1;
    FFormat = classic && sealedCount > 0 ? TTemplateFormat::Both
              : classic                  ? TTemplateFormat::Classic
              : sealedCount > 1          ? TTemplateFormat::SealedTwice
              : sealedCount == 1         ? TTemplateFormat::Sealed
                                         : TTemplateFormat::NoDeclaration;
    if (FFormat == TTemplateFormat::Sealed || FFormat == TTemplateFormat::SealedTwice) {
        stretches = SplitIgnoringCase(FText, SealedPlaceholder);
    }
    for (const std::string_view stretch : stretches) {
        std::vector<TPiece>& pieces = FPieces.emplace_back();
        for (const std::string_view piece : SplitIgnoringCase(stretch, NamePlaceholder)) {
            pieces.push_back({static_cast<std::size_t>(piece.data() - FText.data()), piece.size()});
        }
    }
}

TTemplate TTemplate::Read(const std::string& path)
{
    std::optional<std::string> text = ReadFileBytes(path, MaxGeneratedSourceSize);
    if (!text) {
        throw TCorvaneError("Cannot open file \"" + path + "\". The template is larger than 1 GiB");
    }
    return TTemplate(*text);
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
            const TPiece& text = FPieces[stretch][piece];
            out.PutNormalized(std::string_view(FText).substr(text.offset, text.size));
        }
    }
    out.Finish();
}

bool TTemplate::HasNamePlaceholder() const noexcept
{
    return std::any_of(FPieces.begin(), FPieces.end(), [](const auto& pieces) { return pieces.size() > 1; });
}

} // namespace corvane
