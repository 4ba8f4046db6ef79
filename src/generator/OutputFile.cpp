// SPDX-License-Identifier: MIT
#include "OutputFile.h"

#include "CorvaneError.h"
#include "Files.h"
#include "InputFiles.h"

#include <algorithm>
#include <array>
#include <optional>

namespace corvane {
namespace {

// Compares an output file with what a writer callback would produce, and replaces it through
// platform::TFileReplacement. The callback pushes its text into a TTextSink, so the same callback
// can feed a comparison or a write. FileHoldsSameText tries the exact bytes first and then the
// text with CR LF turned into LF. Both ways of replacing fill an uncommitted replacement through
// WriteReplacement, and the new content takes effect only at the commit. Platform errors become
// TCorvaneError on the way, while what the callback throws passes through.
TCorvaneError CreateFailure(const std::string& path, const platform::TFileError& error)
{
    return TCorvaneError(TFailure{TFailureKind::CannotCreate, path, 0, 0, {}, error.what()});
}

TCorvaneError WriteFailure()
{
    return TCorvaneError(TFailure{TFailureKind::WriteIncomplete, {}, 0, 0, {}, {}});
}

// Compares what it is given with a file, from its start; throws
// TDifference at the first byte that differs or lies past the file's end.
class TComparingSink final : public TTextSink {
public:
    // Append returns nothing, so throwing is the way to stop the writer midway; FileHoldsExactly
    // catches this and answers false.
    struct TDifference {};

    explicit TComparingSink(platform::TInputFile& file) noexcept : FFile(file) {}

    void Append(std::string_view bytes) override
    {
        // Compares at most one buffer at a time: 150000 bytes go as 65536, 65536 and 18928.
        while (!bytes.empty()) {
            const std::size_t count = std::min(bytes.size(), FBuffer.size());
            // The read comes first and must succeed, or the comparison would look at bytes left
            // from an earlier piece.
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
        // Reads on from the current position and may consume a byte, so it is asked only after the
        // last Append.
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

    // Not owned: the file must outlive the sink, and its read position is what keeps successive
    // Append calls in step.
    platform::TInputFile& FFile;
    std::array<char, ReadPieceSize> FBuffer;
};

// Whether path names a regular file that holds exactly what write gives.
bool FileHoldsExactly(const std::string& path, const std::function<void(TTextSink&)>& write)
{
    try {
        std::optional<platform::TInputFile> file = platform::TInputFile::OpenRegular(path);
        if (!file) {
            return false;
        }
        // On the heap, since the sink carries a buffer of ReadPieceSize bytes.
        auto comparing = std::make_unique<TComparingSink>(*file);
        write(*comparing);
        // Without this, a file that merely begins with the same bytes would count as equal.
        return comparing->AtEnd();
    } catch (const TComparingSink::TDifference&) {
        return false;
    } catch (const platform::TFileError&) {
        return false; // unreadable: replacing it will say why, if it cannot
    }
}

} // namespace

bool FileHoldsSameText(const std::string& path, const std::function<void(TTextSink&)>& write)
{
    // The writer may run twice, once for each comparison, so it has to give the same bytes each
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
            if (bytes.empty()) {
                return; // a pending CR still waits for the byte that tells
            }
            // Settles a CR that ended the previous piece. "a\r" then "\nb" passes on "a\nb"; "a\r"
            // then "b" passes on "a\rb".
            if (FPendingCr && bytes.front() != '\n') {
                FOut.Append("\r");
            }
            FPendingCr = false;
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
                // The index is in range, as a CR in last place has returned above.
                if (bytes[cr + 1] != '\n') {
                    FOut.Append("\r");
                }
                // Only the CR is removed; a LF after it stays in front and goes out with the next
                // stretch.
                bytes.remove_prefix(cr + 1);
            }
        }
        void Finish()
        {
            // Called once after the writer ends; otherwise a closing CR would be missing from the
            // comparison.
            if (FPendingCr) {
                FOut.Append("\r");
            }
        }

    private:
        TTextSink& FOut;
        bool FPendingCr = false;
    };
    return FileHoldsExactly(path, [&](TTextSink& sink) {
        TLineFeedSink lineFeeds(sink);
        write(lineFeeds);
        lineFeeds.Finish();
    });
}

namespace {

// Makes the replacement and writes the new content to it, uncommitted.
void WriteReplacement(std::optional<platform::TFileReplacement>& replacement, const std::string& path,
                      const std::function<void(TTextSink&)>& write, platform::TFileReplacement::TMode mode)
{
    try {
        // Built in the caller's optional, so that it outlives this function and the caller decides
        // whether to commit.
        replacement.emplace(path, mode);
    } catch (const platform::TFileError& error) {
        throw CreateFailure(path, error);
    }
    // Only the replacement's own write errors are translated here, so that errors thrown by the
    // writer keep their type.
    TBufferedSink sink([&](std::string_view bytes) {
        try {
            replacement->Write(bytes);
        } catch (const platform::TWriteError&) {
            throw WriteFailure();
        }
    });
    write(sink);
    // Hands over what is still buffered; a commit without it would lack the end of the text.
    sink.Flush();
}

void Commit(const std::string& path, platform::TFileReplacement& replacement)
{
    try {
        replacement.Commit();
    } catch (const platform::TFileError& error) {
        throw CreateFailure(path, error);
    } catch (const platform::TWriteError&) {
        throw WriteFailure();
    }
}

} // namespace

bool ReplaceFileContentChecked(const std::string& path, const std::function<void(TTextSink&)>& write,
                               std::uint64_t maxSize, const std::function<bool(std::string_view)>& check)
{
    std::optional<platform::TFileReplacement> replacement;
    // The old file has to remain until check has accepted the new one, which rules out writing in
    // place.
    WriteReplacement(replacement, path, write, platform::TFileReplacement::TMode::TemporaryOnly);
    std::string written;
    try {
        replacement->Sync();
        std::array<char, ReadPieceSize> piece;
        for (;;) {
            // The bytes gathered so far are also the next offset, so short reads simply continue.
            const std::size_t got = replacement->ReadAt(written.size(), piece);
            if (got == 0) {
                break;
            }
            // With maxSize 100000 and 65536 bytes held, a piece of 40000 would make 105536:
            // refused before it is appended, and nothing is committed.
            if (written.size() + got > maxSize) {
                return false;
            }
            written.append(piece.data(), got);
        }
    } catch (const platform::TWriteError&) {
        throw WriteFailure();
    } catch (const platform::TFileError& error) {
        throw CreateFailure(path, error);
    }
    // Runs outside the try block, so what check throws passes untranslated, with the replacement
    // still uncommitted.
    if (!check(written)) {
        return false;
    }
    Commit(path, *replacement);
    return true;
}

void ReplaceFileContent(const std::string& path, const std::function<void(TTextSink&)>& write)
{
    std::optional<platform::TFileReplacement> replacement;
    WriteReplacement(replacement, path, write, platform::TFileReplacement::TMode::InPlaceAllowed);
    try {
        replacement->Commit();
    } catch (const platform::TFileError& error) {
        throw CreateFailure(path, error);
    } catch (const platform::TWriteError&) {
        throw WriteFailure();
    }
}

void ReplaceFileContent(const std::string& path, std::string_view text)
{
    // The lambda holds only a view, which is enough because it runs before this call returns.
    ReplaceFileContent(path, [text](TTextSink& sink) { sink.Append(text); });
}

} // namespace corvane
