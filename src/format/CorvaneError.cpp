// SPDX-License-Identifier: MIT
#include "CorvaneError.h"

namespace corvane {

// The last byte is compared as unsigned, so bytes above 127 also gain the full stop.
std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
        text += '.';
    }
    return text;
}

} // namespace corvane
