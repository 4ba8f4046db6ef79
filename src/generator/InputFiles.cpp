// SPDX-License-Identifier: MIT
#include "InputFiles.h"

#include "CorvaneError.h"

#include "Wipe.h"

#include <algorithm>
#include <array>

namespace corvane {

// Reads files and standard input whole, but never past a size limit the caller gives.
// ReadFileBytes and ReadStandardInput open their input and leave the reading to ReadAllUpTo; input
// over the limit comes back as an empty optional, a platform failure as a TCorvaneError with the
// user's wording. ReadRegularFileUpTo reads the same way but answers such a failure with an empty
// optional too.
std::string CannotOpenText(const std::string& path, std::string_view reason)
{
    return "Cannot open file \"" + path + "\". " + std::string(reason);
}

// Reads to the end; false once more than limit bytes are in, or at once
// when the file's size says there are.
template <class TBytes>
bool ReadAllUpTo(platform::TInputFile& file, TBytes& bytes, std::uint64_t limit)
{
    if (const std::optional<std::uint64_t> size = file.Size()) {
        if (*size > limit) {
            return false;
        }
        // The size is only a hint for the allocation: the loop below reads until Read gives 0, so
        // a file that reports 0 bytes and holds more is still read.
        bytes.reserve(static_cast<std::size_t>(*size));
    }
    TWiped<std::array<char, ReadPieceSize>> piece;
    std::array<char, ReadPieceSize>& buffer = piece.value;
    for (;;) {
        const std::size_t got = file.Read(buffer);
        if (got == 0) {
            return true;
        }
        // Clamped so that the subtraction cannot wrap when bytes already held more than limit on
        // entry. With a limit of 100 and 90 bytes in, a piece of 10 is taken and one of 11 refused
        // before it is appended.
        if (got > limit - std::min<std::uint64_t>(bytes.size(), limit)) {
            return false;
        }
        bytes.append(buffer.data(), got);
    }
}

std::optional<std::string> ReadRegularFileUpTo(const std::string& path, std::uint64_t maxSize)
{
    try {
        std::optional<platform::TInputFile> file = platform::TInputFile::OpenRegular(path);
        if (!file) {
            return std::nullopt;
        }
        // A file without a known size is refused here, while ReadAllUpTo alone would read it up to
        // the limit.
        if (const std::optional<std::uint64_t> size = file->Size(); !size || *size > maxSize) {
            return std::nullopt;
        }
        std::string bytes;
        if (!ReadAllUpTo(*file, bytes, maxSize)) {
            return std::nullopt; // grew meanwhile
        }
        return bytes;
    } catch (const platform::TFileError&) {
        return std::nullopt;
    }
}

template <class TBytes>
std::optional<TBytes> ReadFileBytes(const std::string& path, std::uint64_t limit, TInputKind kind)
{
    TBytes bytes;
    try {
        platform::TInputFile file =
            kind == TInputKind::RegularFile ? platform::TInputFile::OpenRegularFile(path) : platform::TInputFile(path);
        if (!ReadAllUpTo(file, bytes, limit)) {
            return std::nullopt;
        }
    } catch (const platform::TFileError& error) {
        throw TCorvaneError(CannotOpenText(path, error.what()));
    }
    return bytes;
}

template <class TBytes>
std::optional<TBytes> ReadStandardInput(std::uint64_t limit)
{
    TBytes bytes;
    try {
        platform::TInputFile input = platform::TInputFile::StandardInput();
        if (!ReadAllUpTo(input, bytes, limit)) {
            return std::nullopt;
        }
    } catch (const platform::TFileError& error) {
        throw TCorvaneError(std::string("Cannot read standard input. ") + error.what());
    }
    return bytes;
}

// The template bodies are in this source file, so other files can link only to the instantiations
// named here; another byte type needs its own lines.
template bool ReadAllUpTo(platform::TInputFile&, std::string&, std::uint64_t);
template bool ReadAllUpTo(platform::TInputFile&, platform::TSecretString&, std::uint64_t);
template std::optional<std::string> ReadFileBytes(const std::string&, std::uint64_t, TInputKind);
template std::optional<platform::TSecretString> ReadFileBytes(const std::string&, std::uint64_t, TInputKind);
template std::optional<std::string> ReadStandardInput(std::uint64_t);
template std::optional<platform::TSecretString> ReadStandardInput(std::uint64_t);

} // namespace corvane
