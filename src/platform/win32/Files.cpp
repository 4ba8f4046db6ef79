// SPDX-License-Identifier: MIT
#include "Files.h"

#include "BlankOrControl.h"
#include "FileError.h"
#include "Interrupts.h"
#include "Secret.h"
#include "SystemPath.h"
#include "WideText.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace corvane::platform {

namespace win32 {

void ThrowFileError(unsigned long code)
{
    throw TFileError(SystemErrorText(static_cast<int>(code)));
}

} // namespace win32

namespace {

using win32::SystemPath;
using win32::ThrowFileError;

// ReadFile and WriteFile take a DWORD count; larger buffers go in pieces.
constexpr std::size_t MaxTransfer = 1U << 30;

HANDLE Handle(std::intptr_t handle) noexcept
{
    return reinterpret_cast<HANDLE>(handle);
}

// The end of a file or of a pipe whose writer has gone reads as nothing.
bool IsEndOfInput(DWORD error) noexcept
{
    return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE;
}

// The folder part of a path, separator or drive colon included, so that
// "C:name" and "\\name" keep their meaning.
std::wstring FolderPrefix(const std::wstring& path)
{
    const std::size_t last = path.find_last_of(L"\\/:");
    return last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
}

// Marks an open file to be removed when its last handle closes, or clears
// the mark; false when the system does not take it.
bool SetDeleteOnClose(HANDLE file, bool remove) noexcept
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// A file still open elsewhere (shared for deletion, as the message file
// that is also the output) cannot be replaced by a rename, but it can be
// renamed itself: it is moved aside, the new file put in its place, and
// the old one deleted, to go with its last handle. Where the second step
// fails the old file is put back. GetLastError() tells why on failure.
bool ReplaceOpenFile(const std::wstring& from, const std::wstring& target)
{
    if (::GetLastError() != ERROR_ACCESS_DENIED) {
        return false;
    }
    const std::wstring aside = from + L"-old";
    if (!::MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (!::MoveFileExW(from.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        ::MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        ::SetLastError(error);
        return false;
    }
    ::DeleteFileW(aside.c_str());
    return true;
}

// A positional read on a synchronous handle still moves the file pointer,
// so it is put back afterwards.
std::size_t ReadAtOffset(HANDLE file, std::uint64_t offset, std::span<char> buffer)
{
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
        ThrowFileError(::GetLastError());
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const bool read =
        ::ReadFile(file, buffer.data(), static_cast<DWORD>(std::min(buffer.size(), MaxTransfer)), &got, &at);
    const DWORD error = read ? ERROR_SUCCESS : ::GetLastError();
    ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
    if (!read) {
        if (IsEndOfInput(error)) {
            return 0;
        }
        ThrowFileError(error);
    }
    return got;
}

// Attributes that describe the file rather than its content, which the
// replacement takes over (read-only files are refused before).
constexpr DWORD KeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

} // namespace

std::string SystemErrorText(int code)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = length > 0 ? std::wstring(buffer, length) : L"Unknown error " + std::to_wstring(code);
    ::LocalFree(buffer);
    // The ideographic full stop ends the system's sentences in Chinese and
    // Japanese as "." does in English.
    while (!text.empty() && (IsBlankOrControl(text.back()) || text.back() == L'.' || text.back() == L'\x3002')) {
        text.pop_back();
    }
    return win32::Utf8FromWide(text);
}

void WriteStandardOutput(std::string_view bytes)
{
    // WriteFile on the handle itself: the C runtime's text mode never sees
    // the bytes.
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr) {
        ThrowFileError(ERROR_INVALID_HANDLE);
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(output, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), MaxTransfer)), &written,
                         nullptr)) {
            ThrowFileError(::GetLastError());
        }
        if (written == 0) {
            ThrowFileError(ERROR_WRITE_FAULT);
        }
        bytes.remove_prefix(written);
    }
}

void WriteStandardOutputUtf8(std::string_view utf8)
{
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output == INVALID_HANDLE_VALUE || output == nullptr || !::GetConsoleMode(output, &mode)) {
        WriteStandardOutput(utf8);
        return;
    }
    const TSecretWideString wide = win32::WideFromUtf8<TSecretWideString>(utf8);
    for (std::wstring_view rest = wide; !rest.empty();) {
        DWORD written = 0;
        const auto count = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 16384));
        if (!::WriteConsoleW(output, rest.data(), count, &written, nullptr)) {
            ThrowFileError(::GetLastError());
        }
        if (written == 0) {
            ThrowFileError(ERROR_WRITE_FAULT);
        }
        rest.remove_prefix(written);
    }
}

// ---- TInputFile ----

TInputFile::TInputFile(const std::string& path)
    : FHandle(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE)), FOwned(true)
{
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened.
    // FILE_SHARE_DELETE lets the output replace the file being read, as a
    // message file may be the output itself.
    const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ThrowFileError(::GetLastError());
    }
    FHandle = reinterpret_cast<std::intptr_t>(file);
}

TInputFile TInputFile::OpenRegularFile(const std::string& path)
{
    const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ThrowFileError(::GetLastError());
    }
    TInputFile file(reinterpret_cast<std::intptr_t>(handle), true);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        throw TFileError("Not a regular file");
    }
    if (!::GetFileInformationByHandle(handle, &info)) {
        ThrowFileError(::GetLastError());
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw TFileError("Not a regular file");
    }
    return file;
}

TInputFile TInputFile::StandardInput() noexcept
{
    return TInputFile(reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_INPUT_HANDLE)), false);
}

TInputFile::TInputFile(TInputFile&& other) noexcept
    : FHandle(std::exchange(other.FHandle, reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE))),
      FOwned(std::exchange(other.FOwned, false))
{}

TInputFile& TInputFile::operator=(TInputFile&& other) noexcept
{
    if (this != &other) {
        if (FOwned && Handle(FHandle) != INVALID_HANDLE_VALUE) {
            ::CloseHandle(Handle(FHandle));
        }
        FHandle = std::exchange(other.FHandle, reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE));
        FOwned = std::exchange(other.FOwned, false);
    }
    return *this;
}

TInputFile::~TInputFile()
{
    if (FOwned && Handle(FHandle) != INVALID_HANDLE_VALUE) {
        ::CloseHandle(Handle(FHandle));
    }
}

std::optional<std::uint64_t> TInputFile::Size() const
{
    LARGE_INTEGER size{};
    if (::GetFileType(Handle(FHandle)) != FILE_TYPE_DISK || !::GetFileSizeEx(Handle(FHandle), &size)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t TInputFile::Read(std::span<char> buffer)
{
    DWORD got = 0;
    if (!::ReadFile(Handle(FHandle), buffer.data(), static_cast<DWORD>(std::min(buffer.size(), MaxTransfer)), &got,
                    nullptr)) {
        const DWORD error = ::GetLastError();
        if (IsEndOfInput(error)) {
            return 0;
        }
        ThrowFileError(error);
    }
    return got;
}

std::size_t TInputFile::ReadAt(std::uint64_t offset, std::span<char> buffer)
{
    return ReadAtOffset(Handle(FHandle), offset, buffer);
}

// ---- TFileReplacement ----

// Closes the file and, uncommitted, removes the temporary file; also when
// the constructor fails half-way.
struct TFileReplacement::TState {
    std::wstring target;
    std::wstring temporary; // empty when the target is rewritten in place
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD keptAttributes = 0;
    bool deleteOnClose = false; // the temporary file goes with its handle
    bool committed = false;

    TState() = default;
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;
    ~TState()
    {
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
        }
        if (!committed && !temporary.empty()) {
            ::DeleteFileW(temporary.c_str());
            detail::UnregisterTemporaryFile();
        }
    }
};

TFileReplacement::TFileReplacement(const std::string& path, TMode replacing) : FState(std::make_unique<TState>())
{
    TState& state = *FState;
    state.target = SystemPath(path);

    const DWORD attributes = ::GetFileAttributesW(state.target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        ThrowFileError(::GetLastError()); // a missing folder, a name the system refuses
    }
    if (exists) {
        // What Windows itself answers for opening either for writing.
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
            ThrowFileError(ERROR_ACCESS_DENIED);
        }
        state.keptAttributes = attributes & KeptAttributes;
    }

    // A short name of its own: the target's name may already take all the
    // 255 characters a name can have. FILE_SHARE_DELETE lets the interrupt
    // handler remove it while it is still open.
    const std::wstring folder = FolderPrefix(state.target);
    DWORD error = ERROR_SUCCESS;
    ULONGLONG tag = ::GetTickCount64() * 2654435761U ^ ::GetCurrentProcessId();
    for (int attempt = 0; attempt < 100; ++attempt, ++tag) {
        std::wstring temporary = folder + L".corvane-";
        for (int shift = 28; shift >= 0; shift -= 4) {
            temporary += L"0123456789abcdef"[(tag >> shift) & 0xF];
        }
        state.file = ::CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (state.file != INVALID_HANDLE_VALUE) {
            state.temporary = std::move(temporary);
            detail::RegisterTemporaryFile(win32::Utf8FromWide(state.temporary));
            // Marked for deletion while it is open: a process killed hard
            // (TerminateProcess, taskkill /f) leaves nothing behind, as
            // the system removes the file with the last handle. Commit
            // clears the mark just before the rename.
            state.deleteOnClose = SetDeleteOnClose(state.file, true);
            return;
        }
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }

    if (!exists || error != ERROR_ACCESS_DENIED || replacing == TMode::TemporaryOnly) {
        ThrowFileError(error);
    }
    // The folder takes no new name, but the file itself may be writable.
    state.file = ::CreateFileW(state.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (state.file == INVALID_HANDLE_VALUE) {
        ThrowFileError(::GetLastError());
    }
}

TFileReplacement::~TFileReplacement() = default;

void TFileReplacement::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(FState->file, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), MaxTransfer)), &written,
                         nullptr) ||
            written == 0) {
            throw TWriteError();
        }
        bytes.remove_prefix(written);
    }
}

void TFileReplacement::Sync()
{
    if (!::FlushFileBuffers(FState->file)) {
        throw TWriteError();
    }
}

std::size_t TFileReplacement::ReadAt(std::uint64_t offset, std::span<char> buffer)
{
    return ReadAtOffset(FState->file, offset, buffer);
}

void TFileReplacement::Commit()
{
    TState& state = *FState;
    if (!::FlushFileBuffers(state.file)) {
        throw TWriteError();
    }
    if (state.temporary.empty()) {
        const HANDLE file = std::exchange(state.file, INVALID_HANDLE_VALUE);
        if (!::CloseHandle(file)) {
            throw TWriteError();
        }
        state.committed = true;
        return;
    }
    if (state.keptAttributes != 0) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = state.keptAttributes;
        ::SetFileInformationByHandle(state.file, FileBasicInfo, &basic, sizeof basic);
    }
    // The file is renamed while still open (its own handle shares delete
    // access), so that the deletion mark goes only at the last moment.
    if (state.deleteOnClose && !SetDeleteOnClose(state.file, false)) {
        ThrowFileError(::GetLastError());
    }
    if (!::MoveFileExW(state.temporary.c_str(), state.target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) &&
        !ReplaceOpenFile(state.temporary, state.target)) {
        const DWORD error = ::GetLastError();
        if (state.deleteOnClose) {
            SetDeleteOnClose(state.file, true);
        }
        ThrowFileError(error);
    }
    state.committed = true;
    detail::UnregisterTemporaryFile();
    if (!::CloseHandle(std::exchange(state.file, INVALID_HANDLE_VALUE))) {
        throw TWriteError();
    }
}

} // namespace corvane::platform
