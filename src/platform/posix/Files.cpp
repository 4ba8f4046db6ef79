// SPDX-License-Identifier: MIT
#include "Files.h"

#include "BlankOrControl.h"
#include "Interrupts.h"
#include "WriteAll.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvane::platform {
namespace {

// The kernel's own limit for links followed in one path (SYMLOOP_MAX).
constexpr int MaxLinksFollowed = 40;

int Fd(std::intptr_t handle) noexcept
{
    return static_cast<int>(handle);
}

[[noreturn]] void ThrowFileError(int error)
{
    throw TFileError(SystemErrorText(error));
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The path of the file that writing to path would reach: symbolic links
// are followed one by one, so that a dangling link gives the path of the
// file it names (which is then created) and a loop gives ELOOP.
std::string ResolveLinks(std::string path, struct stat& info, bool& exists)
{
    for (int followed = 0;; ++followed) {
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                ThrowFileError(errno);
            }
            exists = false;
            return path;
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            return path;
        }
        if (followed == MaxLinksFollowed) {
            ThrowFileError(ELOOP);
        }
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            ThrowFileError(errno);
        }
        target.resize(static_cast<std::size_t>(length));
        path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
    }
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// A rename over the file needs write access to its folder, and in a sticky
// folder (such as /tmp) also that the user owns the file or the folder.
bool FolderTakesNewName(const std::string& folder, const struct stat* existing)
{
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return false;
    }
    struct stat folderInfo {};
    if (existing == nullptr || ::stat(folder.c_str(), &folderInfo) != 0 || (folderInfo.st_mode & S_ISVTX) == 0) {
        return true;
    }
    const uid_t user = ::geteuid();
    return user == 0 || user == folderInfo.st_uid || user == existing->st_uid;
}

// Holds back the interrupts whose handler removes the registered temporary
// file: one arriving between the file's creation and its registration
// would leave the file behind.
class TInterruptsHeld {
public:
    TInterruptsHeld() noexcept
    {
        sigset_t interrupts;
        sigemptyset(&interrupts);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&interrupts, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &interrupts, &FSaved);
    }
    TInterruptsHeld(const TInterruptsHeld&) = delete;
    TInterruptsHeld& operator=(const TInterruptsHeld&) = delete;
    ~TInterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &FSaved, nullptr); }

private:
    sigset_t FSaved;
};

// The errors with which a file system (or a kernel) that cannot make an
// unnamed file refuses O_TMPFILE; an older kernel takes it for O_DIRECTORY.
bool UnnamedFilesUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// An unnamed file in folder, to be linked in at commit: a process killed
// outright while writing it leaves nothing behind. -1 with errno set when
// it cannot be made, also where /proc, through which it gets its name, is
// missing.
int OpenUnnamed(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    struct stat viaProc {};
    if (::stat(self.c_str(), &viaProc) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

// A fresh hidden name in folder, from the system's random source. A short
// fixed form: the target's own name may already take all the 255 bytes a
// name can have.
std::string HiddenName(const std::string& folder)
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // Unique enough: linkat refuses a clash, and the next try differs.
        static unsigned tries = 0;
        const unsigned seed =
            static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(::time(nullptr)) ^ (++tries * 2654435761U);
        for (std::size_t i = 0; i < sizeof random; ++i) {
            random[i] = static_cast<unsigned char>(seed >> (i * 5));
        }
    }
    std::string name = folder + "/.corvane-";
    for (const unsigned char byte : random) {
        name += Letters[byte % (sizeof Letters - 1)];
    }
    return name;
}

// pread, again when a signal interrupts it.
std::size_t ReadAtOffset(int fd, std::uint64_t offset, std::span<char> buffer)
{
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            ThrowFileError(errno);
        }
    }
}

} // namespace

std::string SystemErrorText(int code)
{
    std::string text = std::strerror(code);
    while (!text.empty() && (IsBlankOrControl(static_cast<unsigned char>(text.back())) || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

void WriteStandardOutput(std::string_view bytes)
{
    errno = 0;
    if (!detail::WriteAll(STDOUT_FILENO, bytes)) {
        ThrowFileError(errno == 0 ? EIO : errno);
    }
}

void WriteStandardOutputUtf8(std::string_view utf8)
{
    WriteStandardOutput(utf8);
}

// ---- TInputFile ----

TInputFile::TInputFile(const std::string& path) : FHandle(-1), FOwned(true)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ThrowFileError(errno);
    }
    FHandle = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ThrowFileError(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        ThrowFileError(EISDIR);
    }
}

TInputFile TInputFile::OpenRegularFile(const std::string& path)
{
    // O_NONBLOCK: a FIFO opens without waiting for a writer, and is then
    // turned away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ThrowFileError(errno);
    }
    TInputFile file(fd, true);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ThrowFileError(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw TFileError("Not a regular file");
    }
    if (::fcntl(fd, F_SETFL, 0) != 0) {
        ThrowFileError(errno);
    }
    return file;
}

TInputFile TInputFile::StandardInput() noexcept
{
    return TInputFile(STDIN_FILENO, false);
}

TInputFile::TInputFile(TInputFile&& other) noexcept
    : FHandle(std::exchange(other.FHandle, -1)), FOwned(std::exchange(other.FOwned, false))
{}

TInputFile& TInputFile::operator=(TInputFile&& other) noexcept
{
    if (this != &other) {
        if (FOwned && FHandle >= 0) {
            ::close(Fd(FHandle));
        }
        FHandle = std::exchange(other.FHandle, -1);
        FOwned = std::exchange(other.FOwned, false);
    }
    return *this;
}

TInputFile::~TInputFile()
{
    if (FOwned && FHandle >= 0) {
        ::close(Fd(FHandle));
    }
}

std::optional<std::uint64_t> TInputFile::Size() const
{
    struct stat info {};
    if (::fstat(Fd(FHandle), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::size_t TInputFile::Read(std::span<char> buffer)
{
    for (;;) {
        const ssize_t got = ::read(Fd(FHandle), buffer.data(), buffer.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            ThrowFileError(errno);
        }
    }
}

std::size_t TInputFile::ReadAt(std::uint64_t offset, std::span<char> buffer)
{
    return ReadAtOffset(Fd(FHandle), offset, buffer);
}

// ---- TFileReplacement ----

// Closes the file and, uncommitted, removes the temporary file; also when
// the constructor fails half-way.
struct TFileReplacement::TState {
    std::string target;
    std::string temporary; // empty when the target is rewritten in place
    std::string folder;
    int fd = -1;
    bool unnamed = false; // O_TMPFILE: no name until Commit links one in
    bool committed = false;

    TState() = default;
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;
    ~TState()
    {
        if (fd >= 0) {
            ::close(fd);
        }
        if (!committed && !temporary.empty()) {
            ::unlink(temporary.c_str());
            detail::UnregisterTemporaryFile();
        }
    }
};

TFileReplacement::TFileReplacement(const std::string& path, TMode replacing) : FState(std::make_unique<TState>())
{
    TState& state = *FState;
    struct stat existing {};
    bool exists = false;
    state.target = ResolveLinks(path, existing, exists);
    state.folder = FolderOf(state.target);

    mode_t mode = NewFileMode();
    if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            ThrowFileError(EISDIR);
        }
        if (!S_ISREG(existing.st_mode)) {
            throw TFileError("Not a regular file");
        }
        // The rename needs only the folder's permission; the file's own
        // must still decide whether the user may replace it.
        if (::access(state.target.c_str(), W_OK) != 0) {
            ThrowFileError(errno);
        }
        mode = existing.st_mode & 07777;
    }

    if (exists && !FolderTakesNewName(state.folder, &existing)) {
        if (replacing == TMode::TemporaryOnly) {
            ThrowFileError(EACCES);
        }
        // O_NONBLOCK: should the file have turned into a FIFO meanwhile,
        // the open must not wait for a reader.
        state.fd = ::open(state.target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (state.fd < 0) {
            ThrowFileError(errno);
        }
        struct stat opened {};
        if (::fstat(state.fd, &opened) != 0) {
            ThrowFileError(errno);
        }
        if (!S_ISREG(opened.st_mode)) {
            throw TFileError("Not a regular file");
        }
        if (::fcntl(state.fd, F_SETFL, 0) != 0 || ::ftruncate(state.fd, 0) != 0) {
            ThrowFileError(errno);
        }
        return;
    }

    state.fd = OpenUnnamed(state.folder);
    if (state.fd >= 0) {
        state.unnamed = true;
    } else if (UnnamedFilesUnsupported(errno)) {
        // A named temporary file: the same but for what a kill -9 leaves.
        // A short fixed name: the target's own name may already take all
        // the 255 bytes a name can have.
        std::string temporary = state.folder + "/.corvane-XXXXXX";
        int error = 0;
        {
            const TInterruptsHeld held;
            state.fd = ::mkostemp(temporary.data(), O_CLOEXEC);
            error = errno;
            if (state.fd >= 0) {
                detail::RegisterTemporaryFile(temporary);
            }
        }
        if (state.fd < 0) {
            ThrowFileError(error);
        }
        state.temporary = std::move(temporary);
    } else {
        ThrowFileError(errno);
    }
    if (::fchmod(state.fd, mode) != 0) {
        ThrowFileError(errno);
    }
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
        // Keeps the owner where we may (as root); otherwise the new file is ours.
        [[maybe_unused]] const int ignored = ::fchown(state.fd, existing.st_uid, existing.st_gid);
    }
}

TFileReplacement::~TFileReplacement() = default;

void TFileReplacement::Write(std::string_view bytes)
{
    if (!detail::WriteAll(FState->fd, bytes)) {
        throw TWriteError();
    }
}

void TFileReplacement::Sync()
{
    if (::fsync(FState->fd) != 0) {
        throw TWriteError();
    }
}

std::size_t TFileReplacement::ReadAt(std::uint64_t offset, std::span<char> buffer)
{
    return ReadAtOffset(FState->fd, offset, buffer);
}

// Gives the unnamed file a hidden name beside the target, to be renamed
// over it at once: linkat cannot replace a file. Only in the instant
// between the two can a kill -9 leave something behind.
// The name is registered for the interrupt handler to remove.
static std::string LinkUnnamed(int fd, const std::string& folder)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0;; ++attempt) {
        std::string name = HiddenName(folder);
        int error = 0;
        {
            const TInterruptsHeld held;
            // Through /proc, as AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH.
            bool linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!linked && errno == ENOENT) {
                linked = ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
            }
            error = errno;
            if (linked) {
                detail::RegisterTemporaryFile(name);
                return name;
            }
        }
        if (error != EEXIST || attempt == 100) {
            ThrowFileError(error);
        }
    }
}

void TFileReplacement::Commit()
{
    TState& state = *FState;
    if (::fsync(state.fd) != 0) {
        throw TWriteError();
    }
    if (state.unnamed) {
        state.temporary = LinkUnnamed(state.fd, state.folder);
    }
    if (::close(std::exchange(state.fd, -1)) != 0) {
        throw TWriteError();
    }
    if (state.temporary.empty()) {
        state.committed = true;
        return;
    }
    if (::rename(state.temporary.c_str(), state.target.c_str()) != 0) {
        ThrowFileError(errno);
    }
    state.committed = true;
    detail::UnregisterTemporaryFile();

    // Makes the rename itself durable; a failure here loses nothing.
    const int folderFd = ::open(state.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

} // namespace corvane::platform
