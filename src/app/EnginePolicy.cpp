// SPDX-License-Identifier: MIT
#include "EnginePolicy.h"

#include "Text.h"

namespace corvane {

TAESEngine AESEngineFromEnvironment()
{
    const std::optional<std::string> setting = platform::EnvironmentVariable("CORVANE_AES");
    return ChooseAESEngine(setting ? setting->c_str() : nullptr, AESEngineSupported(TAESEngine::AESNI));
}

} // namespace corvane
