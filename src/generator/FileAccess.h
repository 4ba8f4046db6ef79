// SPDX-License-Identifier: MIT
// Reading and replacing files, with the user-facing failure messages.
#pragma once

#include "EncryptCommand.h"
#include "TextSink.h"

#include <functional>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Which files a read takes: any that opens, or a regular file alone
// (a FIFO, device or folder refused without waiting on it).
enum class TInputKind { AnyFile, RegularFile };

// The file's bytes, unconverted, or nothing when it holds more than limit:
// a file whose size is known is refused by it before a byte is read, any
// other once more than limit bytes are in (an endless device). Throws
// TCorvaneError "Cannot open file \"<path>\". <reason>" when it cannot
// be opened or read.
std::optional<std::string> ReadFileBytes(const std::string& path, std::uint64_t limit,
                                         TInputKind kind = TInputKind::AnyFile);

// Standard input's bytes up to its end, or nothing once more than limit
// bytes are in. Throws TCorvaneError "Cannot read standard input. <reason>".
std::optional<std::string> ReadStandardInput(std::uint64_t limit);

// The message in a file ("-": standard input) without its leading and
// trailing bytes 0x00..0x20; Size() is 0 when nothing else is left. A
// regular file whose content matches its size is not held in memory: its
// bounds are found from both ends and its bytes read when wanted. Standard
// input, other streams and files that are not what their size says (those
// of /proc and /sys) are read whole, once. A message of more than limit
// bytes, trimmed or not, is refused with tooLarge. Throws TCorvaneError as
// ReadFileBytes does.
std::unique_ptr<TMessageReader> OpenMessage(const std::string& path, std::uint64_t limit,
                                            const std::string& tooLarge);

// The bytes of the regular file at path when it has at most maxSize of
// them; nothing for any other file, a file that cannot be read, or none.
std::optional<std::string> ReadRegularFileUpTo(const std::string& path, std::uint64_t maxSize);

// Whether path names a regular file that holds exactly the bytes write
// gives the sink, compared as they come, without holding them; write is
// cut short at the first difference. A file that cannot be read counts as
// different. What write throws passes through.
bool FileHoldsExactly(const std::string& path, const std::function<void(TTextSink&)>& write);

// FileHoldsExactly, or the file holds the same text with LF line ends where
// write gives CR LF (as version control checks text out): a file that
// differs from what would be written only in its line-end style.
bool FileHoldsSameText(const std::string& path, const std::function<void(TTextSink&)>& write);

// Replaces the file's content with what write gives the sink, or creates
// the file, as platform::TFileReplacement does: the old file stays whole
// on failure unless only an in-place rewrite was possible. Throws
// TCorvaneError "Cannot create file \"<path>\". <reason>" when the file
// cannot be made, "Stream write error" when the text cannot be written
// whole; what write throws passes through, and nothing is replaced.
void ReplaceFileContent(const std::string& path, const std::function<void(TTextSink&)>& write);
void ReplaceFileContent(const std::string& path, std::string_view text);

// Passes everything to standard output through a buffer, unconverted.
// Throws TCorvaneError "Cannot write to standard output. <reason>".
class TStandardOutputSink final : public TTextSink {
public:
    TStandardOutputSink();
    void Append(std::string_view bytes) override { FBuffer.Append(bytes); }
    void Flush() { FBuffer.Flush(); }

private:
    TBufferedSink FBuffer;
};

} // namespace corvane
