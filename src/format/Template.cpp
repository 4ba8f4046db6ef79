// SPDX-License-Identifier: MIT
#include "Template.h"

#include "Formats.h"
#include "LineEnds.h"
#include "TextRules.h"

#include "Paths.h"

#include <algorithm>

namespace corvane {
namespace {

// Hands a format's pieces on unlooked-at: they come with CR LF breaks,
// start with a letter and hold no NUL.
class TDeclarationSink final : public TTextSink {
public:
    explicit TDeclarationSink(TLineEndNormalizer& out) noexcept : FOut(out) {}
    void Append(std::string_view bytes) override { FOut.PutNormalized(bytes); }

private:
    TLineEndNormalizer& FOut;
};

} // namespace

std::string TemplatePathFor(std::string_view executablePath, std::string_view templateName)
{
    if (templateName.empty()) {
        return platform::ChangeFileExt(executablePath, ".dat");
    }
    return std::string(platform::ExtractFilePath(executablePath)) + std::string(templateName);
}

TTemplate::TTemplate(std::string_view text, std::span<const std::string_view> extraPlaceholders)
    : FText(NormalizeLineEnds(text))
{
    // The declaration placeholders are replaced first, then the extra ones,
    // then the name: a name placeholder that overlaps one of the others is
    // no longer there to be found. What replaces them holds no "$", so no
    // later placeholder can reach into it.
    std::vector<std::string_view> stretches{FText};
    for (const TFormat* format : Formats()) {
        if (!format->ChosenByTemplate()) {
            continue;
        }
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
    const auto textItem = [this](std::string_view piece) {
        return TItem{TSlot::Text, static_cast<std::size_t>(piece.data() - FText.data()), piece.size()};
    };
    for (std::size_t stretch = 0; stretch < stretches.size(); ++stretch) {
        if (stretch > 0) {
            FItems.push_back({TSlot::Declaration});
        }
        std::vector<TItem> items{textItem(stretches[stretch])};
        for (std::size_t extra = 0; extra < extraPlaceholders.size(); ++extra) {
            std::vector<TItem> split;
            for (const TItem& item : items) {
                if (item.slot != TSlot::Text) {
                    split.push_back(item);
                    continue;
                }
                const std::string_view piece = std::string_view(FText).substr(item.offset, item.size);
                const std::vector<std::string_view> parts = SplitIgnoringCase(piece, extraPlaceholders[extra]);
                for (std::size_t part = 0; part < parts.size(); ++part) {
                    if (part > 0) {
                        split.push_back({TSlot::Extra, extra});
                    }
                    split.push_back(textItem(parts[part]));
                }
            }
            items = std::move(split);
        }
        for (const TItem& item : items) {
            if (item.slot != TSlot::Text) {
                FItems.push_back(item);
                continue;
            }
            const std::string_view piece = std::string_view(FText).substr(item.offset, item.size);
            const std::vector<std::string_view> parts = SplitIgnoringCase(piece, NamePlaceholder);
            for (std::size_t part = 0; part < parts.size(); ++part) {
                if (part > 0) {
                    FItems.push_back({TSlot::Name});
                }
                FItems.push_back(textItem(parts[part]));
            }
        }
    }
}

void TTemplate::WriteFilled(std::string_view baseName, const TDeclarationWriter& declaration, TTextSink& sink,
                            const TExtraWriter& extras) const
{
    // Every piece of the template is in CR LF form already and never
    // begins with a lone LF; only the name can hold stray CR, LF or NUL,
    // which the normalizer turns into line ends as a new split would.
    TLineEndNormalizer out(sink);
    for (const TItem& item : FItems) {
        switch (item.slot) {
        case TSlot::Text:
            out.PutNormalized(std::string_view(FText).substr(item.offset, item.size));
            break;
        case TSlot::Declaration: {
            TDeclarationSink declarationSink(out);
            declaration(declarationSink, "\r\n");
            break;
        }
        case TSlot::Extra: {
            TDeclarationSink extraSink(out);
            extras(item.offset, extraSink, "\r\n");
            break;
        }
        case TSlot::Name:
            out.Put(baseName);
            break;
        }
    }
    out.Finish();
}

bool TTemplate::Has(TSlot slot) const noexcept
{
    return std::any_of(FItems.begin(), FItems.end(), [slot](const TItem& item) { return item.slot == slot; });
}

bool TTemplate::HasExtraPlaceholder(std::size_t index) const noexcept
{
    return std::any_of(FItems.begin(), FItems.end(),
                       [index](const TItem& item) { return item.slot == TSlot::Extra && item.offset == index; });
}

} // namespace corvane
