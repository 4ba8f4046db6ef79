// SPDX-License-Identifier: MIT
// Finds and reads back the Pascal typed-constant arrays (PascalConstants.h)
// of a generated file.
#pragma once

#include "CorvaneError.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The places of the named constants in a Pascal text (outside comments and
// strings), where each is first declared; then each read and checked. A
// failure throws TCorvaneError naming the file, as in
// "\"Demo.pas\" is not a file Corvane wrote: no constant T".
class TPascalConstants {
public:
    // Views text and names; linear in the text's size.
    TPascalConstants(std::string_view text, std::span<const std::string_view> names, std::string_view displayName);

    bool Declares(std::string_view name) const noexcept;
    // array[0..N] of Byte, exactly N + 1 numbers.
    std::vector<std::uint8_t> ReadBytes(std::string_view name) const;
    // What ReadBytes gave for the name, refused unless it is Size numbers.
    template <std::size_t Size>
    std::array<std::uint8_t, Size> FixedBytes(std::string_view name, const std::vector<std::uint8_t>& bytes) const
    {
        CheckCount(name, bytes.size(), Size);
        std::array<std::uint8_t, Size> fixed;
        for (std::size_t i = 0; i < Size; ++i) {
            fixed[i] = bytes[i];
        }
        return fixed;
    }
    // array[0..N] of TAESState, exactly N + 1 blocks, as their bytes.
    std::vector<std::uint8_t> ReadBlocks(std::string_view name) const;

    // "\"<file>\" is not a file Corvane wrote: <what>"
    [[noreturn]] void RefuseAsForeign(std::string_view what) const;
    // "\"<file>\" cannot be opened: <what>"
    [[noreturn]] void RefuseToOpen(std::string_view what) const;
    // The failure, its file this one.
    [[noreturn]] void RefuseToOpen(TFailure failure) const;

private:
    std::size_t PlaceOf(std::string_view name) const;
    void CheckCount(std::string_view name, std::size_t count, std::size_t expected) const;

    std::string_view FText;
    std::span<const std::string_view> FNames;
    std::vector<std::size_t> FPlaces; // per name, just past it; npos when not declared
    std::string_view FDisplayName;
};

} // namespace corvane
