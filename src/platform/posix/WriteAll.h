// SPDX-License-Identifier: MIT
// write(2) until every byte is out, through interruptions.
#pragma once

#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace corvane::platform::detail {

// False, with errno set where the system set it, when a write fails or
// takes nothing.
inline bool WriteAll(int fd, std::string_view bytes) noexcept
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace corvane::platform::detail
