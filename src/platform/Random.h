// SPDX-License-Identifier: MIT
// Random bytes from the system's own source, for salts and initial vectors.
#pragma once

#include <cstdint>
#include <span>

namespace corvane::platform {

// Fills out with unpredictable bytes (getrandom on Linux, BCryptGenRandom
// on Windows). Throws TFileError with the system's reason when the source
// fails.
void RandomBytes(std::span<std::uint8_t> out);

} // namespace corvane::platform
