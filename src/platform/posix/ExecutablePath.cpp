// SPDX-License-Identifier: MIT
#include "ExecutablePath.h"

#include "Files.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace corvane::platform {

// Reads the running program's path from the kernel's /proc/self/exe link.
std::string ExecutablePath()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) {
        throw TFileError(SystemErrorText(errno));
    }
    // readlink writes no terminating NUL; only the returned length tells where the path ends.
    path.resize(static_cast<std::size_t>(length));
    return path;
}

} // namespace corvane::platform
