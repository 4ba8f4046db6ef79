#include "FileAccess.h"

#include "CorvaneError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

std::string OpenFailure(const std::string& path, int error)
{
    return "Cannot open file \"" + path + "\". " + SystemErrorText(error);
}

std::string CreateFailure(const std::string& path, int error)
{
    return "Cannot create file \"" + path + "\". " + SystemErrorText(error);
}

// Closes the descriptor and removes the temporary file unless released.
class TTemporaryFile {
public:
    TTemporaryFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    ~TTemporaryFile()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    int Fd() const noexcept { return fd_; }
    const std::string& Path() const noexcept { return path_; }
    bool Close() noexcept
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void Keep() noexcept { path_.clear(); }

private:
    std::string path_;
    int fd_;
};

// A symbolic link is followed, so that the file it names gets replaced
// rather than the link itself.
std::string ResolveTarget(const std::string& path)
{
    struct stat linkInfo {};
    if (::lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            std::string target(resolved);
            std::free(resolved);
            return target;
        }
    }
    return path;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

bool WriteAll(int fd, std::string_view text) noexcept
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Appends everything up to the end of the file; gives 0, or the errno of a
// failed read.
int ReadAll(int fd, std::string& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

std::string SystemErrorText(int error)
{
    std::string text = std::strerror(error);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 0x20 || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

std::string ReadFileBytes(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw TCorvaneError(OpenFailure(path, errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        throw TCorvaneError(OpenFailure(path, errno));
    }
    if (S_ISDIR(info.st_mode)) {
        throw TCorvaneError(OpenFailure(path, EISDIR));
    }
    std::string bytes;
    if (S_ISREG(info.st_mode)) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    if (const int error = ReadAll(fd, bytes)) {
        throw TCorvaneError(OpenFailure(path, error));
    }
    return bytes;
}

std::string ReadStandardInput()
{
    std::string bytes;
    if (const int error = ReadAll(STDIN_FILENO, bytes)) {
        throw TCorvaneError("Cannot read standard input. " + SystemErrorText(error));
    }
    return bytes;
}

void ReplaceFileContent(const std::string& path, std::string_view text)
{
    const std::string target = ResolveTarget(path);

    mode_t mode = NewFileMode();
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            throw TCorvaneError(CreateFailure(path, EISDIR));
        }
        // The rename below needs only the folder's permission; the file's
        // own must still decide whether the user may replace it.
        if (::access(target.c_str(), W_OK) != 0) {
            throw TCorvaneError(CreateFailure(path, errno));
        }
        mode = existing.st_mode & 07777;
    }

    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporaryPath = folder + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporaryPath.data(), O_CLOEXEC);
    if (fd < 0) {
        throw TCorvaneError(CreateFailure(path, errno));
    }
    TTemporaryFile temporary(temporaryPath, fd);

    if (::fchmod(fd, mode) != 0) {
        throw TCorvaneError(CreateFailure(path, errno));
    }
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
        // Keeps the owner where we may (as root); otherwise the new file is ours.
        [[maybe_unused]] const int ignored = ::fchown(fd, existing.st_uid, existing.st_gid);
    }
    if (!WriteAll(fd, text) || ::fsync(fd) != 0 || !temporary.Close()) {
        throw TCorvaneError("Stream write error");
    }
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0) {
        throw TCorvaneError(CreateFailure(path, errno));
    }
    temporary.Keep();

    // Makes the rename itself durable; a failure here loses nothing.
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

} // namespace corvane
