// SPDX-License-Identifier: MIT
#include "SizeText.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace corvane {

std::string SizeText(std::uint64_t bytes)
{
    constexpr std::array<std::string_view, 4> units = {"bytes", "KiB", "MiB", "GiB"};
    std::size_t unit = 0;
    while (unit + 1 < units.size() && bytes >= 1024 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + " " + std::string(units[unit]);
}

} // namespace corvane
