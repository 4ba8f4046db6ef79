// SPDX-License-Identifier: MIT
// What an action fails with, as text: what() of the error type expected, or
// "(no failure)" when it throws nothing. Any other exception goes on up, so
// a failure of the wrong kind fails the test.
#pragma once

#include <functional>
#include <string>

namespace corvane::test {

template <typename TError>
std::string FailureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TError& error) {
        return error.what();
    }
    return "(no failure)";
}

} // namespace corvane::test
