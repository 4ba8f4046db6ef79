// SPDX-License-Identifier: MIT
// What the user typed, in the forms the program keeps: paths, messages for
// the user and the texts of formats that say so in UTF-8, and the texts of
// the classic format in the system's 8-bit encoding (the ANSI code page on
// Windows; on Linux the locale's bytes, UTF-8). A character the 8-bit
// encoding cannot hold is refused, never replaced.
#pragma once

#include "Secret.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// The program's arguments after its name, in UTF-8 (on Windows read from
// the UTF-16 command line, not from argv's ANSI form).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// An environment variable in UTF-8; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);
// An environment variable that holds a secret, in UTF-8, taken out of the
// environment: its value wiped where it lay and the variable removed.
std::optional<TSecretString> TakeSecretEnvironmentVariable(const char* name);

// A text in UTF-8 in the 8-bit encoding texts are encrypted in; nothing when
// a character has no form there (Windows' best-fit neighbours included) or
// the text is no valid UTF-8. Unchanged on Linux.
std::optional<std::string> TextFromUtf8(std::string_view utf8);
// The same for a key or message, nothing of which is left in the buffers
// of the conversion.
std::optional<TSecretString> SecretTextFromUtf8(std::string_view utf8);

// The ANSI code page texts are converted to (1252, say) on Windows; 0 on
// Linux, where they are in the locale's encoding: what a text refused for
// characters it has no form for is told of.
unsigned TextCodePage() noexcept;

// Writes an error message in UTF-8 to standard error: to a console as the
// characters it holds, to a file or pipe as bytes of the 8-bit encoding
// (a character it has no form for as "?").
void WriteStandardError(std::string_view utf8);

} // namespace corvane::platform
