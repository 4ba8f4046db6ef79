// SPDX-License-Identifier: MIT
// The engines tests run on when the engine is not what they test.
#pragma once

#include "Format.h"

namespace corvane::test {

// The fastest engines this processor runs, for tests of anything but the
// engine choice.
inline TCryptoEngines FastestEngines()
{
    return {AESEngineSupported(TAESEngine::AESNI) ? TAESEngine::AESNI : TAESEngine::Portable,
            SHA256EngineSupported(TSHA256Engine::SHANI) ? TSHA256Engine::SHANI : TSHA256Engine::Portable};
}

} // namespace corvane::test
