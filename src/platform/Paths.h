// SPDX-License-Identifier: MIT
// The parts of a path as this system splits them. Paths are UTF-8 strings
// (the locale's bytes on Linux), and UTF-8 repeats no ASCII byte inside a
// character, so a separator or "." is always a byte of its own.
#pragma once

#include <string>
#include <string_view>

namespace corvane::platform {

// The bytes that end a folder's part of a path: "/" on Linux; "\\", "/" and
// ":" (after a drive letter) on Windows, which takes all three.
std::string_view PathSeparators() noexcept;

// The part of the path after its last separator.
std::string_view ExtractFileName(std::string_view path) noexcept;

// The path up to and including its last separator ("" for a bare name).
std::string_view ExtractFilePath(std::string_view path) noexcept;

// The path with its last extension replaced by newExtension (which may be
// empty). Only a "." after the last separator starts an extension.
std::string ChangeFileExt(std::string_view path, std::string_view newExtension);

// The name a program takes its title from: the file name of its
// executable's path up to the name's first "." ("C:\Tools\My.Tool.exe" and
// "/opt/My.Tool" give "My"). The window shells set its letter case.
std::string_view TitleBaseName(std::string_view executablePath) noexcept;

} // namespace corvane::platform
