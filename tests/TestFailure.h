// SPDX-License-Identifier: MIT
// What an action fails with, as text: what() of the error type expected, or
// for a failure the front end words, its facts ("[kind 2] \"Demo.pas\" 7 5",
// then the system's reason, the name, the other name and what a format
// holds, where it has them);
// "(no failure)" when it throws nothing. Any other exception goes on up, so
// a failure of the wrong kind fails the test.
#pragma once

#include <functional>
#include <string>

namespace corvane::test {

template <typename TError>
std::string DescribeFailure(const TError& error)
{
    if constexpr (requires { error.Failure().kind; }) {
        const auto& failure = error.Failure();
        if (static_cast<int>(failure.kind) != 0) {
            return "[kind " + std::to_string(static_cast<int>(failure.kind)) + "] \"" + failure.file + "\" " +
                   std::to_string(failure.count) + " " + std::to_string(failure.bound) +
                   (failure.reason.empty() ? "" : " " + failure.reason) +
                   (failure.name.empty() ? "" : " " + failure.name) +
                   (failure.other.empty() ? "" : " " + failure.other) +
                   (failure.holds.empty() ? "" : " " + failure.holds);
        }
    }
    return error.what();
}

template <typename TError>
std::string FailureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TError& error) {
        return DescribeFailure(error);
    }
    return "(no failure)";
}

} // namespace corvane::test
