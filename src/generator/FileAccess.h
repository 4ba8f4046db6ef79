// Whole-file reading and replacing, with the user-facing failure messages.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The file's bytes, unconverted. Throws TCorvaneError
// "Cannot open file \"<path>\". <reason>" when it cannot be opened or read.
std::string ReadFileBytes(const std::string& path);

// Standard input's bytes up to its end. Throws TCorvaneError
// "Cannot read standard input. <reason>".
std::string ReadStandardInput();

// Replaces the file's content with text, or creates it, as
// platform::TFileReplacement does: the old file stays whole on failure
// unless only an in-place rewrite was possible. Throws
// TCorvaneError "Cannot create file \"<path>\". <reason>" when the file
// cannot be made, "Stream write error" when the text cannot be written whole.
void ReplaceFileContent(const std::string& path, std::string_view text);

} // namespace corvane
