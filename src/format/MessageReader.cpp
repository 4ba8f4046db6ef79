// SPDX-License-Identifier: MIT
#include "MessageReader.h"

#include "TextRules.h"

#include <cstring>

namespace corvane {

void TMemoryMessage::ReadAt(std::uint64_t offset, std::span<char> buffer)
{
    // An empty message may view no memory at all: nothing to copy.
    if (!buffer.empty()) {
        std::memcpy(buffer.data(), FText.data() + offset, buffer.size());
    }
}

// FBytes is declared before FMessage, so the view is taken from the moved-in bytes.
THeldMessage::THeldMessage(platform::TSecretString bytes, TTrim trim)
    : FBytes(std::move(bytes)), FMessage(trim == TTrim::ControlBytes ? TrimControlBytes(FBytes) : FBytes)
{}

} // namespace corvane
