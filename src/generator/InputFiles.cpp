// SPDX-License-Identifier: MIT
#include "InputFiles.h"

#include "CorvaneError.h"

#include "Wipe.h"

#include <algorithm>
#include <array>

namespace corvane {

// Collects bytes from files and standard input under a limit, and words the platform's failures as
// TCorvaneError. ReadFileBytes and ReadStandardInput both gather through ReadAllUpTo, which lets
// platform::TFileError pass, so each caller translates it with what it knows of the source.
// OpenSourceText gives a TSourceText instead: one that reads the open file at offsets, or one that
// holds the text when the file reports no size. Going over a limit is no exception here but an
// empty result, which callers must test.
TCorvaneError CannotOpenFailure(const std::string& path, std::string_view reason)
{
    return TCorvaneError(TFailure{TFailureKind::CannotOpen, path, 0, 0, {}, std::string(reason)});
}

TCorvaneError ChangedWhileReadFailure(const std::string& path)
{
    return TCorvaneError(TFailure{TFailureKind::ChangedWhileRead, path, 0, 0, {}, {}});
}

// Reads to the end; false once more than limit bytes are in, or at once
// when the file's size says there are.
template <class TBytes>
bool ReadAllUpTo(platform::TInputFile& file, TBytes& bytes, std::uint64_t limit)
{
    // The reported size serves only to refuse early and to reserve; the loop below still counts,
    // since a file may give more than it reports.
    if (const std::optional<std::uint64_t> size = file.Size()) {
        if (*size > limit) {
            return false;
        }
        bytes.reserve(static_cast<std::size_t>(*size));
    }
    TWiped<std::array<char, ReadPieceSize>> piece;
    std::array<char, ReadPieceSize>& buffer = piece.value;
    for (;;) {
        const std::size_t got = file.Read(buffer);
        if (got == 0) {
            return true;
        }
        // Tested before appending, so bytes never grows past limit. The min keeps the subtraction
        // from wrapping if bytes came in already over it. With limit 10 and 8 bytes held, 2 may
        // follow: a piece of 3 is refused.
        if (got > limit - std::min<std::uint64_t>(bytes.size(), limit)) {
            return false;
        }
        bytes.append(buffer.data(), got);
    }
}

namespace {

class TFileSourceText final : public TSourceText {
public:
    TFileSourceText(std::string path, platform::TInputFile file, std::uint64_t size)
        : FPath(std::move(path)), FFile(std::move(file)), FSize(size)
    {}
    std::uint64_t Size() const override { return FSize; }
    void ReadAt(std::uint64_t offset, std::span<char> buffer) const override
    {
        try {
            // One read may give less than asked. For 100 bytes at offset 500, a first read of 60
            // is followed by one for 40 at 560.
            for (std::size_t done = 0; done < buffer.size();) {
                const std::size_t got = FFile.ReadAt(offset + done, buffer.subspan(done));
                if (got == 0) {
                    throw ChangedWhileReadFailure(FPath);
                }
                done += got;
            }
        } catch (const platform::TFileError& error) {
            throw CannotOpenFailure(FPath, error.what());
        }
    }

private:
    std::string FPath;
    // Mutable because ReadAt is const in the interface but reads through this object.
    mutable platform::TInputFile FFile; // read at offsets only: its position never moves
    // Taken once at opening and not refreshed: a file that shrinks later shows as a read of 0
    // bytes in ReadAt.
    std::uint64_t FSize;
};

// A file that says it is empty may still give bytes (those of /proc): read
// once, whole, and held.
class THeldSourceText final : public TSourceText {
public:
    explicit THeldSourceText(std::string text) : FText(std::move(text)) {}
    std::uint64_t Size() const override { return FText.size(); }
    void ReadAt(std::uint64_t offset, std::span<char> buffer) const override
    {
        // Callers keep offset + buffer.size() within Size().
        std::copy_n(FText.data() + offset, buffer.size(), buffer.data());
    }

private:
    std::string FText;
};

} // namespace

std::optional<std::unique_ptr<const TSourceText>> OpenSourceText(const std::string& path, std::uint64_t maxSize)
{
    try {
        platform::TInputFile file = platform::TInputFile::OpenRegularFile(path);
        // An unknown size counts as 0 and so takes the same path: read whole, with maxSize
        // enforced while reading.
        const std::uint64_t size = file.Size().value_or(0);
        if (size > maxSize) {
            return std::nullopt;
        }
        if (size == 0) {
            std::string text;
            if (!ReadAllUpTo(file, text, maxSize)) {
                return std::nullopt;
            }
            return std::make_unique<const THeldSourceText>(std::move(text));
        }
        return std::make_unique<const TFileSourceText>(path, std::move(file), size);
    } catch (const platform::TFileError& error) {
        throw CannotOpenFailure(path, error.what());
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
        throw CannotOpenFailure(path, error.what());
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
        // Standard input has no path to name, so the failure carries the reason alone.
        throw TCorvaneError(TFailure{TFailureKind::StdinUnreadable, {}, 0, 0, {}, error.what()});
    }
    return bytes;
}

// The templates are defined in this file, so other files can link only to the instantiations
// listed here; another byte container needs its own lines.
template bool ReadAllUpTo(platform::TInputFile&, std::string&, std::uint64_t);
template bool ReadAllUpTo(platform::TInputFile&, platform::TSecretString&, std::uint64_t);
template std::optional<std::string> ReadFileBytes(const std::string&, std::uint64_t, TInputKind);
template std::optional<platform::TSecretString> ReadFileBytes(const std::string&, std::uint64_t, TInputKind);
template std::optional<std::string> ReadStandardInput(std::uint64_t);
template std::optional<platform::TSecretString> ReadStandardInput(std::uint64_t);

} // namespace corvane
