// SPDX-License-Identifier: MIT
#include "MessageFile.h"

#include "CorvaneError.h"
#include "InputFiles.h"
#include "TextEncoding.h"
#include "TextRules.h"

#include "Wipe.h"

#include <algorithm>
#include <array>

namespace corvane {
namespace {

// The trimmed stretch of a regular file from `from`, or the whole file
// exactly, read where it lies.
class TFileMessage final : public TMessageReader {
public:
    enum class TTrim { ControlBytes, None };

    TFileMessage(std::string path, platform::TInputFile file, std::uint64_t fileSize, TTrim trim = TTrim::ControlBytes,
                 std::uint64_t from = 0)
        : FPath(std::move(path)), FFile(std::move(file))
    {
        if (trim == TTrim::None) {
            FSize = fileSize;
            return;
        }
        TWiped<std::array<char, ReadPieceSize>> piece;
        std::array<char, ReadPieceSize>& buffer = piece.value;
        // The first byte above 0x20 from the start...
        std::uint64_t first = from;
        for (bool found = false; !found && first < fileSize;) {
            const std::size_t got = ReadPiece(first, std::min<std::uint64_t>(buffer.size(), fileSize - first), buffer);
            const auto* hit = std::find_if_not(buffer.data(), buffer.data() + got, IsControlOrBlank);
            found = hit != buffer.data() + got;
            first += static_cast<std::uint64_t>(hit - buffer.data());
        }
        // ...and the last one from the end.
        std::uint64_t end = fileSize;
        for (bool found = false; !found && end > first;) {
            const std::uint64_t count = std::min<std::uint64_t>(buffer.size(), end - first);
            const std::size_t got = ReadPiece(end - count, count, buffer);
            const auto last = std::find_if_not(std::make_reverse_iterator(buffer.data() + got),
                                               std::make_reverse_iterator(buffer.data()), IsControlOrBlank);
            found = last.base() != buffer.data();
            end -= static_cast<std::uint64_t>(buffer.data() + got - last.base());
        }
        FStart = first;
        FSize = end - first;
    }

    std::uint64_t Size() const override { return FSize; }

    void ReadAt(std::uint64_t offset, std::span<char> buffer) override
    {
        ReadPiece(FStart + offset, buffer.size(), buffer);
    }

    // Whether the whole file is UTF-8, read once in pieces; each piece
    // checked up to its last whole character, the rest carried over.
    bool IsUtf8(std::uint64_t fileSize)
    {
        TWiped<std::array<char, ReadPieceSize>> piece;
        std::array<char, ReadPieceSize>& buffer = piece.value;
        std::size_t carried = 0;
        for (std::uint64_t at = 0; at < fileSize;) {
            const auto count =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() - carried, fileSize - at));
            ReadPiece(at, count, std::span(buffer).subspan(carried));
            at += count;
            const std::string_view text(buffer.data(), carried + count);
            const std::size_t whole = at < fileSize ? WholeUtf8Characters(text) : text.size();
            if (!IsValidUtf8(text.substr(0, whole))) {
                return false;
            }
            carried = text.size() - whole;
            std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(whole),
                      buffer.begin() + static_cast<std::ptrdiff_t>(text.size()), buffer.begin());
        }
        return true;
    }

private:
    // Exactly count bytes at offset: a file that has shrunk meanwhile fails.
    std::size_t ReadPiece(std::uint64_t offset, std::uint64_t count, std::span<char> buffer)
    {
        const auto wanted = static_cast<std::size_t>(count);
        try {
            for (std::size_t done = 0; done < wanted;) {
                const std::size_t got = FFile.ReadAt(offset + done, buffer.subspan(done, wanted - done));
                if (got == 0) {
                    throw TCorvaneError(CannotOpenText(FPath, "The file changed while it was read"));
                }
                done += got;
            }
        } catch (const platform::TFileError& error) {
            throw TCorvaneError(CannotOpenText(FPath, error.what()));
        }
        return wanted;
    }

    std::string FPath;
    platform::TInputFile FFile;
    std::uint64_t FStart = 0;
    std::uint64_t FSize = 0;
};

// Whether the file holds exactly the bytes its size says: its last byte
// can be read and nothing follows it. Files of /proc report 0 and those of
// /sys a page, whatever they hold; they are read once, from the start.
bool ContentMatchesSize(platform::TInputFile& file, std::uint64_t size)
{
    if (size == 0) {
        return false;
    }
    try {
        std::array<char, 1> byte;
        return file.ReadAt(size - 1, byte) == 1 && file.ReadAt(size, byte) == 0;
    } catch (const platform::TFileError&) {
        return false; // no reading at an offset: read it in order
    }
}

} // namespace

std::unique_ptr<TMessageReader> OpenUtf8MessageFile(const std::string& path, TPayloadKind kind, std::uint64_t limit,
                                                    const std::string& tooLarge, const TCorvaneError& notUtf8)
{
    if (path == "-") {
        return nullptr;
    }
    std::optional<platform::TInputFile> file;
    std::optional<std::uint64_t> size;
    try {
        file.emplace(path);
        size = file->Size();
    } catch (const platform::TFileError& error) {
        throw TCorvaneError(CannotOpenText(path, error.what()));
    }
    if (!size || !ContentMatchesSize(*file, *size)) {
        return nullptr;
    }
    if (*size > limit) {
        throw TCorvaneError(tooLarge);
    }
    if (kind == TPayloadKind::Binary) {
        return std::make_unique<TFileMessage>(path, std::move(*file), *size, TFileMessage::TTrim::None);
    }
    auto whole = std::make_unique<TFileMessage>(path, std::move(*file), *size, TFileMessage::TTrim::None);
    if (!whole->IsUtf8(*size)) {
        throw notUtf8;
    }
    std::array<char, 3> head{};
    const std::size_t headSize = static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), *size));
    whole->ReadAt(0, std::span(head).first(headSize));
    const std::string_view start(head.data(), headSize);
    const std::uint64_t from = start.size() - WithoutByteOrderMark(start).size();
    // Opened again for the trimmed stretch: the first reader is done with.
    platform::TInputFile again = [&] {
        try {
            return platform::TInputFile(path);
        } catch (const platform::TFileError& error) {
            throw TCorvaneError(CannotOpenText(path, error.what()));
        }
    }();
    return std::make_unique<TFileMessage>(path, std::move(again), *size, TFileMessage::TTrim::ControlBytes, from);
}

std::unique_ptr<TMessageReader> OpenMessage(const std::string& path, std::uint64_t limit, const std::string& tooLarge)
{
    if (path == "-") {
        std::optional<platform::TSecretString> bytes = ReadStandardInput<platform::TSecretString>(limit);
        if (!bytes) {
            throw TCorvaneError(tooLarge);
        }
        return std::make_unique<THeldMessage>(std::move(*bytes));
    }
    std::optional<platform::TInputFile> file;
    std::optional<std::uint64_t> size;
    try {
        file.emplace(path);
        size = file->Size();
    } catch (const platform::TFileError& error) {
        throw TCorvaneError(CannotOpenText(path, error.what()));
    }
    if (!size || !ContentMatchesSize(*file, *size)) {
        platform::TSecretString bytes;
        try {
            if (!ReadAllUpTo(*file, bytes, limit)) {
                throw TCorvaneError(tooLarge);
            }
        } catch (const platform::TFileError& error) {
            throw TCorvaneError(CannotOpenText(path, error.what()));
        }
        return std::make_unique<THeldMessage>(std::move(bytes));
    }
    if (*size > limit) {
        throw TCorvaneError(tooLarge);
    }
    return std::make_unique<TFileMessage>(path, std::move(*file), *size);
}

} // namespace corvane
