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

// A regular file read where it lies: whole, until Trim() narrows it.
class TFileMessage final : public TMessageReader {
public:
    TFileMessage(std::string path, platform::TInputFile file, std::uint64_t fileSize)
        : FPath(std::move(path)), FFile(std::move(file)), FSize(fileSize)
    {}

    // Narrows the message to its stretch from `from` without the bytes
    // 0x00..0x20 at either end, found from both ends.
    void Trim(std::uint64_t from)
    {
        const std::uint64_t fileSize = FStart + FSize;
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
                    throw ChangedWhileReadFailure(FPath);
                }
                done += got;
            }
        } catch (const platform::TFileError& error) {
            throw CannotOpenFailure(FPath, error.what());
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

// The file at path, opened, and its size when its content is what the size
// says (nothing otherwise: it is read in order, once).
struct TSizedFile {
    platform::TInputFile file;
    std::optional<std::uint64_t> size;
};
TSizedFile OpenSized(const std::string& path)
{
    try {
        TSizedFile opened{platform::TInputFile(path), std::nullopt};
        opened.size = opened.file.Size();
        if (opened.size && !ContentMatchesSize(opened.file, *opened.size)) {
            opened.size.reset();
        }
        return opened;
    } catch (const platform::TFileError& error) {
        throw CannotOpenFailure(path, error.what());
    }
}

} // namespace

std::unique_ptr<TMessageReader> OpenUtf8MessageFile(const std::string& path, TPayloadKind kind, std::uint64_t limit,
                                                    const TCorvaneError& tooLarge, const TCorvaneError& notUtf8)
{
    if (path == "-") {
        return nullptr;
    }
    TSizedFile opened = OpenSized(path);
    if (!opened.size) {
        return nullptr;
    }
    const std::uint64_t size = *opened.size;
    if (size > limit) {
        throw tooLarge;
    }
    auto message = std::make_unique<TFileMessage>(path, std::move(opened.file), size);
    if (kind == TPayloadKind::Binary) {
        return message;
    }
    if (!message->IsUtf8(size)) {
        throw notUtf8;
    }
    std::array<char, 3> head{};
    const auto headSize = static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), size));
    message->ReadAt(0, std::span(head).first(headSize));
    const std::string_view start(head.data(), headSize);
    message->Trim(start.size() - WithoutByteOrderMark(start).size());
    return message;
}

std::unique_ptr<TMessageReader> OpenMessage(const std::string& path, std::uint64_t limit, const TCorvaneError& tooLarge)
{
    if (path == "-") {
        std::optional<platform::TSecretString> bytes = ReadStandardInput<platform::TSecretString>(limit);
        if (!bytes) {
            throw tooLarge;
        }
        return std::make_unique<THeldMessage>(std::move(*bytes));
    }
    TSizedFile opened = OpenSized(path);
    if (!opened.size) {
        platform::TSecretString bytes;
        try {
            if (!ReadAllUpTo(opened.file, bytes, limit)) {
                throw tooLarge;
            }
        } catch (const platform::TFileError& error) {
            throw CannotOpenFailure(path, error.what());
        }
        return std::make_unique<THeldMessage>(std::move(bytes));
    }
    if (*opened.size > limit) {
        throw tooLarge;
    }
    auto message = std::make_unique<TFileMessage>(path, std::move(opened.file), *opened.size);
    message->Trim(0);
    return message;
}

} // namespace corvane
