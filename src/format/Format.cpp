// SPDX-License-Identifier: MIT
#include "Format.h"

#include "PascalNames.h"
#include "PascalReader.h"

#include <algorithm>
#include <stdexcept>

namespace corvane {

std::optional<std::string> SecretNameProblem(std::string_view name)
{
    if (name.empty()) {
        return std::string("is empty");
    }
    // A name of 63 bytes passes and one of 64 is refused.
    if (name.size() > MaxSecretNameSize) {
        return "is longer than " + std::to_string(MaxSecretNameSize) + " characters";
    }
    // front() needs a byte to read, so the empty name has to be turned away before this test.
    if (!IsIdentifierStart(name.front()) || !std::all_of(name.begin(), name.end(), IsIdentifierByte)) {
        return std::string("is not a Pascal identifier (a letter or _, then letters, digits or _)");
    }
    // The comparison ignores ASCII case, so "Begin" is refused like "begin".
    if (IsReservedFieldName(name)) {
        return std::string("is a reserved word in Pascal");
    }
    return std::nullopt;
}

// Reached only when a format does not override it, so one that lists extra placeholders must.
void TEncryptedMessage::WriteExtra(std::size_t, TTextSink&, TLineBreak)
{
    throw std::logic_error("the format takes no extra placeholder");
}

void TEncryptedMessage::Renew(std::span<const std::uint8_t>) {}

// With no own constants any_of runs over nothing and gives false.
bool TFormat::Identifies(const TPascalConstants& constants) const
{
    const std::span<const std::string_view> own = OwnConstants();
    return std::any_of(own.begin(), own.end(), [&](std::string_view name) { return constants.Declares(name); });
}

} // namespace corvane
