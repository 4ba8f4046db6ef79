// SPDX-License-Identifier: MIT
#include "Text.h"

#include "WriteAll.h"

#include <cstdlib>
#include <unistd.h>

namespace corvane::platform {

// Passes arguments, environment values and UTF-8 text on as plain bytes: the conversions copy
// without checking the encoding, so here they never give nullopt.
std::vector<std::string> CommandLineArguments(int argc, char** argv)
{
    // Skips the program name; with argc 0 the range is empty instead of starting past its end.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::optional<std::string> EnvironmentVariable(const char* name)
{
    if (const char* value = std::getenv(name)) {
        return value;
    }
    return std::nullopt;
}

std::optional<TSecretString> TakeSecretEnvironmentVariable(const char* name)
{
    char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    TSecretString taken(value);
    // The copy is made first, as this overwrites the environment's own bytes. unsetenv comes
    // after: it only drops the entry and would leave the value in memory.
    WipeMemory(value, taken.size());
    ::unsetenv(name);
    return taken;
}

std::optional<std::string> TextFromUtf8(std::string_view utf8)
{
    return std::string(utf8);
}

std::optional<TSecretString> SecretTextFromUtf8(std::string_view utf8)
{
    return TSecretString(utf8);
}

unsigned TextCodePage() noexcept
{
    return 0;
}

void WriteStandardError(std::string_view utf8)
{
    // Nothing to be done when standard error itself fails.
    static_cast<void>(detail::WriteAll(STDERR_FILENO, utf8));
}

} // namespace corvane::platform
