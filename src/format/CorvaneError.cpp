// SPDX-License-Identifier: MIT
#include "CorvaneError.h"

#include <utility>

namespace corvane {

// Builds the what() text before the failure is moved into the member, as bases are initialised
// first, and ends message texts with a full stop.
TCorvaneError::TCorvaneError(TFailure failure)
    : std::runtime_error("failure of kind " + std::to_string(static_cast<int>(failure.kind)) + " concerning \"" +
                         failure.file + "\""),
      FFailure(std::move(failure))
{}

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    // Unsigned, so a closing UTF-8 byte counts as above '.'; an ending such as ')' adds nothing.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
        text += '.';
    }
    return text;
}

} // namespace corvane
