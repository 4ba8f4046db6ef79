// SPDX-License-Identifier: MIT
// The terminal (the console on Windows) and the standard streams.
#pragma once

#include "Secret.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

// The line end of text on standard output and error: CR LF on Windows, LF
// elsewhere.
#ifdef _WIN32
inline constexpr std::string_view TextLineEnd = "\r\n";
#else
inline constexpr std::string_view TextLineEnd = "\n";
#endif

// Makes standard input, output and error pass bytes unchanged. Windows' C
// runtime would otherwise write LF as CR LF, and on reading drop CR and stop
// at byte 0x1A; elsewhere there is nothing to do.
void UseBinaryStandardStreams();

// Writes prompt to the terminal itself and reads one line from it with echo
// off; the echo comes back however the program ends (an interrupt
// included, once InstallInterruptCleanup of Interrupts.h has run). The line break is not part of the result,
// which is in UTF-8 on Windows (see TextFromUtf8).
// Keeps at most maxBytes + 1 bytes of the line (characters on Windows),
// so that a caller can tell one that is too long; the rest of it is read
// and dropped. Gives nothing when the process has no terminal. Throws
// TFileError when reading fails.
std::optional<TSecretString> AskOnTerminalWithoutEcho(std::string_view prompt, std::size_t maxBytes);

// Whether standard input is the terminal (the console on Windows) rather
// than a file or a pipe.
bool StandardInputIsTerminal() noexcept;

} // namespace corvane::platform
