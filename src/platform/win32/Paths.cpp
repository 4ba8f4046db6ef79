// SPDX-License-Identifier: MIT
#include "Paths.h"

namespace corvane::platform {

std::string_view PathSeparators() noexcept
{
    // The file functions take "/" as well as "\\": "sub.dir/Name" names
    // "Name" in "sub.dir", whatever tool typed it.
    return "\\/:";
}

} // namespace corvane::platform
