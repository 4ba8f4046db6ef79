// SPDX-License-Identifier: MIT
#include "FileAccess.h"

#include "CorvaneError.h"
#include "Files.h"
#include "TextRules.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <span>

namespace corvane {
namespace {

// Sizes each piece buffer here. ReadAllUpTo and the TFileMessage constructor keep theirs on the
// stack, so a larger value costs stack there; TComparingSink carries one as a member.
constexpr std::size_t ReadPieceSize = 64 * 1024;

std::string OpenFailure(const std::string& path, std::string_view reason)
{
    return "Cannot open file \"" + path + "\". " + std::string(reason);
}

std::string CreateFailure(const std::string& path, const platform::TFileError& error)
{
    return "Cannot create file \"" + path + "\". " + error.what();
}

// Reads to the end; false once more than limit bytes are in, or at once
// when the file's size says there are.
bool ReadAllUpTo(platform::TInputFile& file, std::string& bytes, std::uint64_t limit)
{
    // A known size serves as an early refusal and as a reservation only. The loop below still
    // reads until nothing comes and counts for itself, so a size that is missing, too small or
    // outdated cannot let more than limit bytes through.
    if (const std::optional<std::uint64_t> size = file.Size()) {
        if (*size > limit) {
            return false;
        }
        bytes.reserve(static_cast<std::size_t>(*size));
    }
    std::array<char, ReadPieceSize> buffer;
    for (;;) {
        const std::size_t got = file.Read(buffer);
        if (got == 0) {
            return true;
        }
        // Compares with the room left rather than adding to the bytes held, so a limit near the
        // top of the range cannot overflow, and the min keeps the subtraction from wrapping. With
        // limit 100 and 90 bytes in, a piece of 10 is taken and one of 11 refused; exactly limit
        // bytes are accepted.
        if (got > limit - std::min<std::uint64_t>(bytes.size(), limit)) {
            return false;
        }
        bytes.append(buffer.data(), got);
    }
}

// The trimmed stretch of a regular file, read where it lies.
class TFileMessage final : public TMessageReader {
public:
    // Narrows the file to its trimmed stretch by scanning inwards from both ends, so the middle of
    // a large file is not read here. For the six bytes of two blanks, "ab", a blank and LF, first
    // stops at 2 and end comes down to 4, giving FStart 2 and FSize 2. A file of nothing but bytes
    // up to 0x20 drives first to fileSize, the second loop does not run, and FSize is 0.
    TFileMessage(std::string path, platform::TInputFile file, std::uint64_t fileSize)
        : FPath(std::move(path)), FFile(std::move(file))
    {
        std::array<char, ReadPieceSize> buffer;
        // The first byte above 0x20 from the start...
        std::uint64_t first = 0;
        for (bool found = false; !found && first < fileSize;) {
            const std::size_t got = ReadPiece(first, std::min<std::uint64_t>(buffer.size(), fileSize - first), buffer);
            // With no hit the pointer is the end of the piece, so the same addition below skips
            // the whole piece and the next round goes on behind it.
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
            // The base of a reverse iterator lies one past the byte it refers to. A hit on the
            // piece's first byte therefore still differs from the buffer's start, and end lands
            // just behind the last byte kept; without a hit the base is the start and the whole
            // piece is cut off.
            found = last.base() != buffer.data();
            end -= static_cast<std::uint64_t>(buffer.data() + got - last.base());
        }
        FStart = first;
        FSize = end - first;
    }

    std::uint64_t Size() const override { return FSize; }

    // Offsets count from the first byte kept, not from the start of the file. The range is not
    // checked against FSize, so keeping within it is up to the caller.
    void ReadAt(std::uint64_t offset, std::span<char> buffer) override
    {
        ReadPiece(FStart + offset, buffer.size(), buffer);
    }

private:
    // Exactly count bytes at offset: a file that has shrunk meanwhile fails.
    std::size_t ReadPiece(std::uint64_t offset, std::uint64_t count, std::span<char> buffer)
    {
        const auto wanted = static_cast<std::size_t>(count);
        try {
            // One read may give fewer bytes than asked for, so it goes on until the count is
            // complete.
            for (std::size_t done = 0; done < wanted;) {
                const std::size_t got = FFile.ReadAt(offset + done, buffer.subspan(done, wanted - done));
                if (got == 0) {
                    throw TCorvaneError(OpenFailure(FPath, "The file changed while it was read"));
                }
                done += got;
            }
        } catch (const platform::TFileError& error) {
            throw TCorvaneError(OpenFailure(FPath, error.what()));
        }
        return wanted;
    }

    std::string FPath;
    platform::TInputFile FFile;
    // The kept stretch within the file, set once by the constructor: FStart is the file offset of
    // message byte 0, and FStart + FSize stays within the size the file had then.
    std::uint64_t FStart = 0;
    std::uint64_t FSize = 0;
};

// Whether the file holds exactly the bytes its size says: its last byte
// can be read and nothing follows it. Files of /proc report 0 and those of
// /sys a page, whatever they hold; they are read once, from the start.
bool ContentMatchesSize(platform::TInputFile& file, std::uint64_t size)
{
    // Keeps size - 1 from wrapping round. A file that really is empty ends here too, and
    // OpenMessage then reads it in order to an empty message.
    if (size == 0) {
        return false;
    }
    try {
        std::array<char, 1> byte;
        // For a size of 4096, byte 4095 must be there and a read at 4096 must give nothing.
        return file.ReadAt(size - 1, byte) == 1 && file.ReadAt(size, byte) == 0;
    } catch (const platform::TFileError&) {
        return false; // no reading at an offset: read it in order
    }
}

// Compares what it is given with a file, from its start; throws
// TDifference at the first byte that differs or lies past the file's end.
class TComparingSink final : public TTextSink {
public:
    // Carries no data: it unwinds out of the writer so that the rest of the text need not be
    // produced, and FileHoldsExactly turns it into false.
    struct TDifference {};

    explicit TComparingSink(platform::TInputFile& file) noexcept : FFile(file) {}

    void Append(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const std::size_t count = std::min(bytes.size(), FBuffer.size());
            // ReadExactly has to come first: when the file ends early the buffer is only partly
            // filled, and the comparison must not look at it.
            if (!ReadExactly(std::span(FBuffer.data(), count)) ||
                !std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), FBuffer.begin())) {
                throw TDifference{};
            }
            bytes.remove_prefix(count);
        }
    }

    // Whether the file ends where the bytes given did.
    bool AtEnd()
    {
        // Needed because a file that merely begins with the text passes every Append. It consumes
        // a byte if there is one, so it belongs after the last Append.
        std::array<char, 1> byte;
        return FFile.Read(byte) == 0;
    }

private:
    bool ReadExactly(std::span<char> buffer)
    {
        for (std::size_t done = 0; done < buffer.size();) {
            const std::size_t got = FFile.Read(buffer.subspan(done));
            if (got == 0) {
                return false;
            }
            done += got;
        }
        return true;
    }

    // Not owned, and its read position is the only record of how far the comparison has come:
    // nothing else may read from the file in between.
    platform::TInputFile& FFile;
    std::array<char, ReadPieceSize> FBuffer;
};

} // namespace

std::optional<std::string> ReadRegularFileUpTo(const std::string& path, std::uint64_t maxSize)
{
    try {
        std::optional<platform::TInputFile> file = platform::TInputFile::OpenRegular(path);
        if (!file) {
            return std::nullopt;
        }
        // Unlike ReadFileBytes, this refuses a file whose size is unknown.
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

bool FileHoldsExactly(const std::string& path, const std::function<void(TTextSink&)>& write)
{
    try {
        std::optional<platform::TInputFile> file = platform::TInputFile::OpenRegular(path);
        if (!file) {
            return false;
        }
        // On the heap because the object contains the whole piece buffer.
        auto comparing = std::make_unique<TComparingSink>(*file);
        write(*comparing);
        return comparing->AtEnd();
    } catch (const TComparingSink::TDifference&) {
        return false;
    } catch (const platform::TFileError&) {
        return false; // unreadable: replacing it will say why, if it cannot
    }
}

bool FileHoldsSameText(const std::string& path, const std::function<void(TTextSink&)>& write)
{
    // The writer may run twice, once for each comparison, so it must give the same bytes each
    // time.
    if (FileHoldsExactly(path, write)) {
        return true;
    }
    // Every CR LF passed on as LF; a CR that no LF follows, as it is.
    class TLineFeedSink final : public TTextSink {
    public:
        explicit TLineFeedSink(TTextSink& out) noexcept : FOut(out) {}
        void Append(std::string_view bytes) override
        {
            if (FPendingCr && !bytes.empty() && bytes.front() != '\n') {
                FOut.Append("\r");
            }
            FPendingCr = false;
            // Given "a\r\nb\rc", this passes on "a", drops the CR because LF follows, passes on
            // "\nb", puts the second CR back because "c" follows, and ends with "c".
            while (!bytes.empty()) {
                const std::size_t cr = bytes.find('\r');
                if (cr == std::string_view::npos) {
                    FOut.Append(bytes);
                    return;
                }
                FOut.Append(bytes.substr(0, cr));
                if (cr + 1 == bytes.size()) {
                    FPendingCr = true; // told by the next piece
                    return;
                }
                if (bytes[cr + 1] != '\n') {
                    FOut.Append("\r");
                }
                bytes.remove_prefix(cr + 1);
            }
        }
        void Finish()
        {
            // A CR at the very end of the text has no following piece to settle it, so this must
            // run after the writer and before the file's end is checked.
            if (FPendingCr) {
                FOut.Append("\r");
            }
        }

    private:
        TTextSink& FOut;
        bool FPendingCr = false;
    };
    // Only the written text is converted, not the file: one that mixes LF and CR LF where the
    // writer gives CR LF throughout matches neither comparison.
    return FileHoldsExactly(path, [&](TTextSink& sink) {
        TLineFeedSink lineFeeds(sink);
        write(lineFeeds);
        lineFeeds.Finish();
    });
}

// An empty file gives an empty string, so callers must test for a value and not for emptiness.
std::optional<std::string> ReadFileBytes(const std::string& path, std::uint64_t limit, TInputKind kind)
{
    std::string bytes;
    try {
        platform::TInputFile file = kind == TInputKind::RegularFile ? platform::TInputFile::OpenRegularFile(path)
                                                                    : platform::TInputFile(path);
        if (!ReadAllUpTo(file, bytes, limit)) {
            return std::nullopt;
        }
    } catch (const platform::TFileError& error) {
        throw TCorvaneError(OpenFailure(path, error.what()));
    }
    return bytes;
}

std::optional<std::string> ReadStandardInput(std::uint64_t limit)
{
    std::string bytes;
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

std::unique_ptr<TMessageReader> OpenMessage(const std::string& path, std::uint64_t limit, const std::string& tooLarge)
{
    if (path == "-") {
        std::optional<std::string> bytes = ReadStandardInput(limit);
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
        throw TCorvaneError(OpenFailure(path, error.what()));
    }
    // From here the file is either read whole into memory or, when its size holds true, left open
    // and read on demand.
    if (!size || !ContentMatchesSize(*file, *size)) {
        std::string bytes;
        try {
            if (!ReadAllUpTo(*file, bytes, limit)) {
                throw TCorvaneError(tooLarge);
            }
        } catch (const platform::TFileError& error) {
            throw TCorvaneError(OpenFailure(path, error.what()));
        }
        return std::make_unique<THeldMessage>(std::move(bytes));
    }
    // Measured before trimming: a file one byte over the limit is refused even if that byte is a
    // trailing line break.
    if (*size > limit) {
        throw TCorvaneError(tooLarge);
    }
    // The message takes over the open file, and its constructor already reads from it, so this
    // line can still throw.
    return std::make_unique<TFileMessage>(path, std::move(*file), *size);
}

void ReplaceFileContent(const std::string& path, const std::function<void(TTextSink&)>& write)
{
    std::optional<platform::TFileReplacement> replacement;
    try {
        replacement.emplace(path);
    } catch (const platform::TFileError& error) {
        throw TCorvaneError(CreateFailure(path, error));
    }
    TBufferedSink sink([&](std::string_view bytes) {
        // Translated here rather than around the call of write, so that the writer's own
        // exceptions pass through unchanged.
        try {
            replacement->Write(bytes);
        } catch (const platform::TWriteError& error) {
            throw TCorvaneError(error.what());
        }
    });
    write(sink);
    // Must come before Commit, or bytes still in the buffer would be missing from the new content.
    // An exception from write or from here skips Commit altogether.
    sink.Flush();
    try {
        replacement->Commit();
    } catch (const platform::TFileError& error) {
        throw TCorvaneError(CreateFailure(path, error));
    } catch (const platform::TWriteError& error) {
        throw TCorvaneError(error.what());
    }
}

void ReplaceFileContent(const std::string& path, std::string_view text)
{
    ReplaceFileContent(path, [text](TTextSink& sink) { sink.Append(text); });
}

// Since the bytes are buffered, a failure may surface in a later Append or in Flush rather than in
// the call that supplied them.
TStandardOutputSink::TStandardOutputSink()
    : FBuffer([](std::string_view bytes) {
          try {
              platform::WriteStandardOutput(bytes);
          } catch (const platform::TFileError& error) {
              throw TCorvaneError(std::string("Cannot write to standard output. ") + error.what());
          }
      })
{
}

} // namespace corvane
