// SPDX-License-Identifier: MIT
// Paths as the Windows file functions take them, so that a path of any
// length works.
#pragma once

#include <string>
#include <string_view>

namespace corvane::platform::win32 {

// The path in UTF-16: in the "\\?\" form when the full path is too long
// for the classic limit. Throws TFileError when it is no valid UTF-8.
std::wstring SystemPath(std::string_view utf8Path);

} // namespace corvane::platform::win32
