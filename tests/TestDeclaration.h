// SPDX-License-Identifier: MIT
// The generator's classic declaration of a message as one text, for a test
// to hold against an independent one (never as an expected value): trimmed
// as the generator trims, its lines separated by bare CR; nothing when
// either text is empty once trimmed.
#pragma once

#include "EncryptCommand.h"
#include "TextRules.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane::test {

inline std::optional<std::string> BuildCiphertextDeclaration(std::string_view message, std::string_view key)
{
    message = TrimControlBytes(message);
    key = TrimControlBytes(key);
    if (message.empty() || key.empty()) {
        return std::nullopt;
    }
    std::string text;
    TStringSink sink(text);
    TMemoryMessage reader(message);
    WriteCiphertextDeclaration(reader, key, "\r", sink);
    return text;
}

} // namespace corvane::test
