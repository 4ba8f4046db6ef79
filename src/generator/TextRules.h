// The byte-level text and path rules of the generator. Texts are 8-bit
// strings in the locale's encoding (UTF-8 on Linux); lengths count bytes.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Drops leading and trailing bytes 0x00..0x20; bytes above 0x7F stay.
std::string_view TrimControlBytes(std::string_view text) noexcept;

// The text as a line list gives it back: a line ends at CR, LF or CR LF, the
// first NUL ends the text, and every line, the last one too, is followed by
// CR LF. The empty text (or one starting with NUL) stays empty.
std::string NormalizeLineEnds(std::string_view text);

// Every non-overlapping match of pattern, found left to right with the ASCII
// letters compared without case, replaced by replacement, which is never
// searched again. Bytes outside the matches keep their case.
std::string ReplaceAllIgnoringCase(std::string_view text, std::string_view pattern,
                                   std::string_view replacement);

// How a path splits into parts: the bytes that separate them, and which
// bytes start a two-byte character, whose second byte ("\\" in code page
// 932, say) is no separator or "." of its own.
struct TPathRules {
    std::string_view separators;
    bool (*isLeadByte)(unsigned char byte) noexcept = nullptr; // none: single bytes only
};

// This system's rules: "/" on Linux (UTF-8 repeats no ASCII byte inside a
// character); "\\", ":" and "/" on Windows, with the ANSI code page's lead bytes.
TPathRules NativePathRules() noexcept;

// The path with its last extension replaced by newExtension (which may be
// empty). Only a "." after the last directory separator starts an extension.
std::string ChangeFileExt(std::string_view path, std::string_view newExtension,
                          const TPathRules& rules = NativePathRules());

// The part of the path after its last directory separator.
std::string_view ExtractFileName(std::string_view path, const TPathRules& rules = NativePathRules()) noexcept;

} // namespace corvane
