// SPDX-License-Identifier: MIT
// A message a format encrypts, read from any offset, so that a declaration
// can be written more than once without the message being held whole.
#pragma once

#include "Secret.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// The payload as the generator prepared it: a text trimmed or bytes exactly.
class TMessageReader {
public:
    virtual ~TMessageReader() = default;
    virtual std::uint64_t Size() const = 0;
    // Fills buffer from offset; buffer.size() never reaches past Size().
    virtual void ReadAt(std::uint64_t offset, std::span<char> buffer) = 0;
};

// A message already in memory, viewed.
class TMemoryMessage final : public TMessageReader {
public:
    explicit TMemoryMessage(std::string_view text) noexcept : FText(text) {}
    std::uint64_t Size() const override { return FText.size(); }
    void ReadAt(std::uint64_t offset, std::span<char> buffer) override;

private:
    std::string_view FText;
};

// A message held in memory: a typed text, or a stream that cannot be read
// twice, without its leading and trailing bytes 0x00..0x20; or bytes taken
// exactly.
class THeldMessage final : public TMessageReader {
public:
    enum class TTrim { ControlBytes, None };
    explicit THeldMessage(platform::TSecretString bytes, TTrim trim = TTrim::ControlBytes);
    // FMessage views FBytes, whose short texts live inside the object.
    THeldMessage(const THeldMessage&) = delete;
    THeldMessage& operator=(const THeldMessage&) = delete;
    std::uint64_t Size() const override { return FMessage.Size(); }
    void ReadAt(std::uint64_t offset, std::span<char> buffer) override { FMessage.ReadAt(offset, buffer); }

private:
    platform::TSecretString FBytes;
    TMemoryMessage FMessage;
};

} // namespace corvane
