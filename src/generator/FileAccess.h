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

// Replaces the file's content with text, or creates it. The text goes to a
// temporary file beside the target first, which is flushed to disk and then
// renamed over the target, so a failure never leaves a truncated file where
// the old one was. An existing file keeps its permission bits, and a
// symbolic link keeps pointing at the file that gets replaced. Throws
// TCorvaneError "Cannot create file \"<path>\". <reason>" when the file
// cannot be made, "Stream write error" when the text cannot be written whole.
void ReplaceFileContent(const std::string& path, std::string_view text);

// strerror(error) without trailing bytes 0x00..0x20 and full stops.
std::string SystemErrorText(int error);

} // namespace corvane
