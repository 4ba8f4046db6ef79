// Filling the template with the declaration and writing the ".pas" file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The save question: the path the user chose, or nothing when they cancelled.
using TAskSavePath = std::function<std::optional<std::string>()>;

// Where a program finds its template: its own path with the extension ".dat".
std::string TemplatePathFor(std::string_view executablePath);

// Reads the template, puts the declaration wherever "$MENSAJECIFRADO$"
// stands, asks for a path, puts its base name wherever "$NOMBREPROGRAMA$"
// stands and writes the text with CR LF line ends to the path with its
// extension changed to ".pas". The template is read before the question is
// asked; a cancelled question writes nothing. Throws TCorvaneError with
// "Cannot open file ...", "Cannot create file ..." or "Stream write error";
// an existing output is replaced only once the new text is safely on disk.
void WriteGeneratedSource(std::string_view declaration, const std::string& templatePath,
                          const TAskSavePath& askSavePath);

} // namespace corvane
