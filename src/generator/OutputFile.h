// SPDX-License-Identifier: MIT
// The output file: compared with what would be written, then replaced
// whole, with the user-facing failure messages.
#pragma once

#include "TextSink.h"

#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// Whether path names a regular file that holds exactly the bytes write
// gives the sink, or the same text with LF line ends where write gives
// CR LF (as version control checks text out), compared as they come,
// without holding them; write is cut short at the first difference. A file
// that cannot be read counts as different. What write throws passes
// through.
bool FileHoldsSameText(const std::string& path, const std::function<void(TTextSink&)>& write);

// Replaces the file's content with what write gives the sink, or creates
// the file, as platform::TFileReplacement does: the old file stays whole
// on failure unless only an in-place rewrite was possible. Throws
// TCorvaneError "Cannot create file \"<path>\". <reason>" when the file
// cannot be made, "Stream write error" when the text cannot be written
// whole; what write throws passes through, and nothing is replaced.
void ReplaceFileContent(const std::string& path, const std::function<void(TTextSink&)>& write);
void ReplaceFileContent(const std::string& path, std::string_view text);

} // namespace corvane
