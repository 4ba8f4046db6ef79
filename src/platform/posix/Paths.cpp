// SPDX-License-Identifier: MIT
#include "Paths.h"

namespace corvane::platform {

std::string_view PathSeparators() noexcept
{
    return "/";
}

} // namespace corvane::platform
