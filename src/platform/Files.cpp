// SPDX-License-Identifier: MIT
// The rules on top of each system's file functions.
#include "Files.h"

namespace corvane::platform {

std::optional<TInputFile> TInputFile::OpenRegular(const std::string& path)
{
    try {
        return OpenRegularFile(path);
    } catch (const TFileError&) {
        return std::nullopt;
    }
}

} // namespace corvane::platform
