#include "GeneratedSource.h"

#include "FileAccess.h"
#include "TextRules.h"

namespace corvane {
namespace {

constexpr std::string_view DeclarationPlaceholder = "$MENSAJECIFRADO$";
constexpr std::string_view NamePlaceholder = "$NOMBREPROGRAMA$";

} // namespace

std::string TemplatePathFor(std::string_view executablePath)
{
    return ChangeFileExt(executablePath, ".dat");
}

void WriteGeneratedSource(std::string_view declaration, const std::string& templatePath,
                          const TAskSavePath& askSavePath)
{
    // The template passes through as a line list: each replacement is made
    // on the joined text, which is then split again, so the CR bytes of the
    // declaration become line ends and every line ends in CR LF.
    std::string text = NormalizeLineEnds(ReadFileBytes(templatePath));
    text = NormalizeLineEnds(ReplaceAllIgnoringCase(text, DeclarationPlaceholder, declaration));

    const std::optional<std::string> chosenPath = askSavePath();
    if (!chosenPath || chosenPath->empty()) {
        return;
    }
    const std::string baseName = ChangeFileExt(ExtractFileName(*chosenPath), "");
    text = NormalizeLineEnds(ReplaceAllIgnoringCase(text, NamePlaceholder, baseName));

    ReplaceFileContent(ChangeFileExt(*chosenPath, ".pas"), text);
}

} // namespace corvane
