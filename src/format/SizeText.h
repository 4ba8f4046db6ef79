// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// "64 KiB", "372 MiB", "1 GiB": a limit as the user reads it, in the
// largest unit that divides it.
std::string SizeText(std::uint64_t bytes);

} // namespace corvane
