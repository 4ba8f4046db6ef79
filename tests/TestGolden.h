// SPDX-License-Identifier: MIT
// The files under tests/golden, made once by tests/make_golden.py from
// sha256sum, openssl and plain formatting, never by the product; and the
// place where the product's bytes part from them, in hex.
#pragma once

#include "TestHex.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace corvane::test {

// The file's bytes; a text that no output matches when it cannot be read.
inline std::string GoldenFile(std::string_view name)
{
    const std::string path = std::string(CORVANE_GOLDEN_DIR) + "/" + std::string(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "(cannot read " + path + ")";
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Empty when actual is expected; otherwise both sizes and the first byte
// that differs, with both in hex from a little before it.
inline std::string ByteDifference(std::string_view actual, std::string_view expected)
{
    if (actual == expected) {
        return {};
    }
    const std::size_t common = std::min(actual.size(), expected.size());
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(common), expected.begin()).first -
        actual.begin());
    constexpr std::size_t Before = 16;
    constexpr std::size_t Shown = 96;
    const std::size_t from = at > Before ? at - Before : 0;
    return std::to_string(actual.size()) + " bytes written, " + std::to_string(expected.size()) +
           " expected; the first difference at byte " + std::to_string(at) + "; from byte " + std::to_string(from) +
           ":\n  expected " + ToHex(expected.substr(from, Shown)) + "\n    actual " + ToHex(actual.substr(from, Shown));
}

} // namespace corvane::test
