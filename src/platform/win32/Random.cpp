// SPDX-License-Identifier: MIT
#include "Random.h"

#include "Files.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>

namespace corvane::platform {

void RandomBytes(std::span<std::uint8_t> out)
{
    // A call takes at most 4 GiB.
    constexpr std::size_t MaxPiece = 0xFFFFFFFFu;
    for (std::size_t done = 0; done < out.size();) {
        const std::size_t piece = std::min(out.size() - done, MaxPiece);
        const NTSTATUS status =
            ::BCryptGenRandom(nullptr, out.data() + done, static_cast<ULONG>(piece), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0) {
            // An NTSTATUS, which has no text of its own in the system's tables.
            char text[64];
            std::snprintf(text, sizeof text, "The system's random source failed (status 0x%08lX)",
                          static_cast<unsigned long>(status));
            throw TFileError(text);
        }
        done += piece;
    }
}

} // namespace corvane::platform
