// SPDX-License-Identifier: MIT
#include "Format.h"

#include "PascalReader.h"

#include <algorithm>
#include <stdexcept>

namespace corvane {

void TEncryptedMessage::WriteExtra(std::size_t, TTextSink&, TLineBreak)
{
    throw std::logic_error("the format takes no extra placeholder");
}

void TEncryptedMessage::Renew(std::span<const std::uint8_t>) {}

bool TFormat::Identifies(const TPascalConstants& constants) const
{
    const std::span<const std::string_view> own = OwnConstants();
    return std::any_of(own.begin(), own.end(), [&](std::string_view name) { return constants.Declares(name); });
}

} // namespace corvane
