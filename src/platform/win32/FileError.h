// SPDX-License-Identifier: MIT
// The failure of a Windows call as the rest of the program sees it.
#pragma once

namespace corvane::platform::win32 {

// Throws TFileError with the system's text for a GetLastError() code.
[[noreturn]] void ThrowFileError(unsigned long code);

} // namespace corvane::platform::win32
