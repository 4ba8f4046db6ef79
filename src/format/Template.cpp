// SPDX-License-Identifier: MIT
#include "Template.h"

#include "Formats.h"
#include "TextRules.h"

#include "Paths.h"

#include <algorithm>

namespace corvane {
namespace {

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
    std::vector<std::string_view> stretches{FText};
    for (const TFormat* format : Formats()) {
        std::vector<std::string_view> split = SplitIgnoringCase(FText, format->Placeholder());
        if (split.size() == 1) {
            continue;
        }
        if (FFormat != nullptr) {
            FSecondFormat = format;
            break;
        }
        FFormat = format;
        FRepeats = format->PlaceholderOnce() && split.size() > 2;
        stretches = std::move(split);
    }
    for (const std::string_view stretch : stretches) {
        std::vector<TPiece>& pieces = FPieces.emplace_back();
        for (const std::string_view piece : SplitIgnoringCase(stretch, NamePlaceholder)) {
            pieces.push_back({static_cast<std::size_t>(piece.data() - FText.data()), piece.size()});
        }
    }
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
