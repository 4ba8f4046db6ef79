// SPDX-License-Identifier: MIT
// The layout of the Pascal typed-constant arrays every format declares its
// data in, shared by the writer (PascalWriter.h) and the reader
// (PascalReader.h):
//   Name: array[0..N] of Byte = (n,...);
//   T: array[0..N] of TAESState = (<br>((n,n,n,n),(...),(...),(...)),<br>...);
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string_view>

namespace corvane {

// The longest line break the writers take (CR LF).
inline constexpr std::size_t MaxLineBreakSize = 2;

// A line break the writers take, which views its text. Its length is
// checked here, where a line break enters, so that the writers can size
// their buffers by MaxLineBreakSize.
class TLineBreak {
public:
    // Throws std::invalid_argument for a text of over two bytes.
    template <class T>
    requires std::convertible_to<const T&, std::string_view> TLineBreak(const T& text) : FText(text)
    {
        if (FText.size() > MaxLineBreakSize) {
            throw std::invalid_argument("line break longer than two bytes");
        }
    }
    operator std::string_view() const noexcept { return FText; }
    std::string_view Text() const noexcept { return FText; }

private:
    std::string_view FText;
};

// Whole blocks of a TAESState array, handed over in order.
using TBlockPieces = std::function<void(std::span<const std::uint8_t>)>;

namespace pascal_layout {
// A TAESState: one 16-byte block, four groups of four numbers.
inline constexpr std::size_t BlockSize = 16;
inline constexpr std::size_t NumbersPerGroup = 4;
inline constexpr std::size_t GroupsPerBlock = 4;
} // namespace pascal_layout

} // namespace corvane
