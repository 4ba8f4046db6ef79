// SPDX-License-Identifier: MIT
#include "Random.h"

#include "Files.h"

#include <cerrno>
#include <sys/random.h>

namespace corvane::platform {

void RandomBytes(std::span<std::uint8_t> out)
{
    // getrandom blocks only until the pool is first initialised, and may
    // give fewer bytes than asked when a signal comes.
    for (std::size_t done = 0; done < out.size();) {
        const ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw TFileError(SystemErrorText(errno));
        }
        done += static_cast<std::size_t>(got);
    }
}

} // namespace corvane::platform
