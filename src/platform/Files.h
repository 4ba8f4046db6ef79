// SPDX-License-Identifier: MIT
// Files as the generator needs them: read in pieces, and replaced only once
// the new content is safely on disk. Paths are 8-bit strings in the locale's
// encoding (UTF-8 on Windows, where paths of any length work). One POSIX,
// one Win32 version.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::platform {

// A file that cannot be opened, created or replaced; what() is the system's
// reason, as SystemErrorText gives it ("No such file or directory").
class TFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fewer bytes reached the file than were given (a full disk, say).
class TWriteError : public std::runtime_error {
public:
    TWriteError() : std::runtime_error("Stream write error") {}
};

// The system's text for an error number (errno; GetLastError() on Windows,
// in UTF-8 there), without its trailing bytes 0x00..0x20 and full stops,
// the ideographic "。" of Chinese and Japanese texts included.
std::string SystemErrorText(int code);

// Writes every byte to standard output, unconverted (never in the C
// runtime's text mode). Throws TFileError.
void WriteStandardOutput(std::string_view bytes);

// Writes UTF-8 text to standard output: to a Windows console as the
// characters it holds, whatever the console's code page; to a file, a pipe
// or a Linux terminal as its UTF-8 bytes. Throws TFileError.
void WriteStandardOutputUtf8(std::string_view utf8);

// A file or standard input, read from its start in pieces. Move-only.
class TInputFile {
public:
    // Opens an existing file for reading; a folder is refused. Throws TFileError.
    explicit TInputFile(const std::string& path);
    // The regular file at path (links followed), opened for reading
    // without waiting on it: a FIFO, device or folder there is refused
    // ("Not a regular file"), never read, so it cannot block. Throws
    // TFileError.
    static TInputFile OpenRegularFile(const std::string& path);
    // OpenRegularFile, or nothing where it would throw.
    static std::optional<TInputFile> OpenRegular(const std::string& path);
    // Standard input, left open when this object ends.
    static TInputFile StandardInput() noexcept;

    TInputFile(TInputFile&& other) noexcept;
    TInputFile& operator=(TInputFile&& other) noexcept;
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;
    ~TInputFile();

    // The size of a regular file; nothing for a pipe, terminal or device.
    std::optional<std::uint64_t> Size() const;
    // Up to buffer.size() bytes from the current position; 0 only at the
    // end. Throws TFileError.
    std::size_t Read(std::span<char> buffer);
    // Up to buffer.size() bytes from offset, leaving the position alone;
    // for regular files only. Throws TFileError.
    std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer);

private:
    TInputFile(std::intptr_t handle, bool owned) noexcept : FHandle(handle), FOwned(owned) {}

    std::intptr_t FHandle;
    bool FOwned;
};

// The new content of a file. It goes to a temporary file beside the target
// and replaces the target only at Commit(), once flushed to disk; dropped
// uncommitted, the temporary file goes and the old file stays whole.
// Symbolic links are followed (a dangling one gets its file created) and an
// existing file keeps its permission bits. Where the folder cannot take a
// new name but the file itself is writable, the file is rewritten in place;
// only then can a failure leave it partly written. Move-only.
class TFileReplacement {
public:
    // Whether a folder that takes no new name lets the file be rewritten in
    // place, or the replacement is refused: a content that must be checked
    // before it replaces the old one cannot be written over it.
    enum class TMode { InPlaceAllowed, TemporaryOnly };

    // Throws TFileError when the file cannot be made: a missing folder, a
    // folder or a non-regular file at the path (never opened, so a FIFO
    // cannot block), a file the user may not write, a loop of links; with
    // TemporaryOnly, a folder where no temporary file can be made.
    explicit TFileReplacement(const std::string& path, TMode mode = TMode::InPlaceAllowed);
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;
    ~TFileReplacement();

    // Throws TWriteError when not every byte reaches the file.
    void Write(std::string_view bytes);
    // Flushes what was written to disk. Throws TWriteError.
    void Sync();
    // Up to buffer.size() bytes of what was written, from offset, as the
    // disk gives them back; 0 only past the end. Throws TFileError.
    std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer);
    // Throws TWriteError when the content cannot be flushed to disk, and
    // TFileError when it cannot be put in the target's place.
    void Commit();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

} // namespace corvane::platform
