// SPDX-License-Identifier: MIT
// Where the running program lies, for the template beside it.
#pragma once

#include <string>

namespace corvane::platform {

// The full path of the running executable, symbolic links resolved, in the
// locale's 8-bit encoding (UTF-8 on Windows). Throws TFileError when the system cannot tell.
std::string ExecutablePath();

} // namespace corvane::platform
