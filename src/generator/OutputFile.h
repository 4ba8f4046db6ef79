// SPDX-License-Identifier: MIT
// The output file: compared with what would be written, then replaced
// whole, with the user-facing failure messages.
#pragma once

#include "TextSink.h"

#include <cstdint>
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

// ReplaceFileContent through a temporary file only, never in place: once
// the new content is on disk, check is given it as the disk gives it back
// (up to maxSize bytes, or nothing past them), and the file is replaced
// only when check accepts it. False when it does not: the old file stays
// as it was, and no temporary file is left.
bool ReplaceFileContentChecked(const std::string& path, const std::function<void(TTextSink&)>& write,
                               std::uint64_t maxSize, const std::function<bool(std::string_view)>& check);

} // namespace corvane
