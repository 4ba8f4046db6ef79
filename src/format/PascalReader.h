// SPDX-License-Identifier: MIT
// Finds and reads back the Pascal typed-constant arrays (PascalConstants.h)
// of a generated file.
#pragma once

#include "CorvaneError.h"
#include "PascalConstants.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A Pascal text read in pieces from any offset, so that a large file need
// not be held to be read.
class TSourceText {
public:
    virtual ~TSourceText() = default;
    virtual std::uint64_t Size() const = 0;
    // Fills buffer from offset; buffer.size() never reaches past Size().
    // Throws TCorvaneError when the text cannot be read.
    virtual void ReadAt(std::uint64_t offset, std::span<char> buffer) const = 0;
    // How much of it a reader holds at a time.
    virtual std::size_t PieceSize() const noexcept { return 64 * 1024; }
};

// A text already in memory, viewed.
class TMemorySourceText final : public TSourceText {
public:
    explicit TMemorySourceText(std::string_view text) noexcept : FText(text) {}
    std::uint64_t Size() const override { return FText.size(); }
    void ReadAt(std::uint64_t offset, std::span<char> buffer) const override;

private:
    std::string_view FText;
};

// The places of the named constants in a Pascal text (outside comments and
// strings), where each is first declared; then each read and checked. A
// failure throws TCorvaneError with the file and the reader's reason
// (TReaderReason::NoConstant and the constant's name, say).
class TPascalConstants {
public:
    // Views text and names, which stay referenced; reads the text once,
    // in pieces of its PieceSize(), and again for each constant read.
    TPascalConstants(const TSourceText& text, std::span<const std::string_view> names, std::string_view displayName);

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
    // array[0..N] of TAESState, exactly N + 1 blocks, their bytes handed
    // over as they are read, at most MaxPieceBlocks at a time, without
    // being held: the count is checked after the last piece. Gives the
    // number of bytes.
    std::uint64_t ReadBlocks(std::string_view name, const TBlockPieces& pieces) const;
    static constexpr std::size_t MaxPieceBlocks = 4096;

    // Not a file Corvane wrote, for the reason in the failure.
    [[noreturn]] void RefuseAsForeign(TFailure failure) const;
    // A file Corvane wrote that this one cannot open, for the reason.
    [[noreturn]] void RefuseToOpen(TReaderReason reason) const;
    // The failure, its file this one.
    [[noreturn]] void RefuseToOpen(TFailure failure) const;

private:
    std::uint64_t PlaceOf(std::string_view name) const;
    void CheckCount(std::string_view name, std::size_t count, std::size_t expected) const;

    const TSourceText* FText;
    std::span<const std::string_view> FNames;
    std::vector<std::uint64_t> FPlaces; // per name, just past it; NotDeclared when not declared
    std::string FDisplayName;
};

} // namespace corvane
