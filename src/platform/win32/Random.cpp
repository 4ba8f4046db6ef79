// SPDX-License-Identifier: MIT
#include "Random.h"

#include "Files.h"

#include <windows.h>

#include <bcrypt.h>

namespace corvane::platform {

void RandomBytes(std::span<std::uint8_t> out)
{
    // At most 4 GiB at a time; salts and vectors are far shorter.
    const NTSTATUS status = ::BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
        throw TFileError("The system's random source failed (status 0x" + [status] {
            constexpr char digits[] = "0123456789ABCDEF";
            std::string hex;
            for (int shift = 28; shift >= 0; shift -= 4) {
                hex += digits[(static_cast<unsigned long>(status) >> shift) & 0xF];
            }
            return hex;
        }() + ")");
    }
}

} // namespace corvane::platform
