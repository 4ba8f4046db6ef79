// SPDX-License-Identifier: MIT
// Reading what the user names, bounded: a file's or standard input's
// bytes, its failures typed for the front end to word.
#pragma once

#include "CorvaneError.h"
#include "Files.h"
#include "PascalReader.h"
#include "Secret.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The bytes read or compared per system call.
inline constexpr std::size_t ReadPieceSize = 64 * 1024;

// The file at path could not be opened or read, for the system's reason.
TCorvaneError CannotOpenFailure(const std::string& path, std::string_view reason);
// A file read in pieces ended before the size it had when opened.
TCorvaneError ChangedWhileReadFailure(const std::string& path);

// Which files a read takes: any that opens, or a regular file alone
// (a FIFO, device or folder refused without waiting on it).
enum class TInputKind { AnyFile, RegularFile };

// Reads the file to its end into bytes; false once more than limit bytes
// are in, or at once when the file's size says there are. Throws
// platform::TFileError. A key or message is read into a
// platform::TSecretString, and nothing of it is left in the read buffer.
template <class TBytes>
bool ReadAllUpTo(platform::TInputFile& file, TBytes& bytes, std::uint64_t limit);

// The file's bytes, unconverted, or nothing when it holds more than limit:
// a file whose size is known is refused by it before a byte is read, any
// other once more than limit bytes are in (an endless device). Throws
// TCorvaneError "Cannot open file \"<path>\". <reason>" when it cannot
// be opened or read.
template <class TBytes = std::string>
std::optional<TBytes> ReadFileBytes(const std::string& path, std::uint64_t limit,
                                    TInputKind kind = TInputKind::AnyFile);

// Standard input's bytes up to its end, or nothing once more than limit
// bytes are in. Throws TCorvaneError "Cannot read standard input. <reason>".
template <class TBytes = std::string>
std::optional<TBytes> ReadStandardInput(std::uint64_t limit);

// The regular file at path read where it lies, in pieces, or nothing when
// it holds more than maxSize bytes. Throws TCorvaneError "Cannot open file
// \"<path>\". <reason>" as ReadFileBytes does for a regular file, and from
// ReadAt when the file can no longer be read or has shrunk.
std::optional<std::unique_ptr<const TSourceText>> OpenSourceText(const std::string& path, std::uint64_t maxSize);

} // namespace corvane
