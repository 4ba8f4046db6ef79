// SPDX-License-Identifier: MIT
// What the processor says it has, read from the system rather than from
// the code under test.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace corvane::test {

// Whether /proc/cpuinfo lists the flag (such as "aes" or "sha_ni") for the
// first processor; nothing where there is no such file.
inline std::optional<bool> CpuHasFlag(std::string_view flag)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            std::string word;
            while (words >> word) {
                if (word == flag) {
                    return true;
                }
            }
            return false;
        }
    }
    return std::nullopt;
}

} // namespace corvane::test
