// SPDX-License-Identifier: MIT
// The one failure the user sees: what() is the exact message, in English.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {

class TCorvaneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text an error box shows for a message: a "." is added when the last
// byte lies above "." (a letter, a digit, ':', '?' ...); a message ending in
// ".", a blank, '!', ')', ',' or another byte below "." stays as it is.
std::string ErrorBoxText(std::string_view message);

} // namespace corvane
