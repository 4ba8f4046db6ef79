// SPDX-License-Identifier: MIT
#include "EnginePolicy.h"

#include "Text.h"

namespace corvane {

// Picks the AES and SHA-256 engines from plain inputs, so the choice can be tried for any
// processor; EnginesFromEnvironment feeds it the real setting and checks.
TCryptoEngines ChooseEngines(std::optional<std::string_view> aesSetting, bool aesInstructions,
                             bool shaInstructions) noexcept
{
    // An unset variable compares unequal; only the exact lower-case word turns AES-NI off.
    const bool portableAES = aesSetting == std::string_view("portable");
    return {aesInstructions && !portableAES ? TAESEngine::AESNI : TAESEngine::Portable,
            shaInstructions ? TSHA256Engine::SHANI : TSHA256Engine::Portable};
}

TCryptoEngines EnginesFromEnvironment()
{
    const std::optional<std::string> setting = platform::EnvironmentVariable("CORVANE_AES");
    return ChooseEngines(setting ? std::optional<std::string_view>(*setting) : std::nullopt,
                         AESEngineSupported(TAESEngine::AESNI), SHA256EngineSupported(TSHA256Engine::SHANI));
}

} // namespace corvane
