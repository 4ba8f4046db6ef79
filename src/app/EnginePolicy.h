// SPDX-License-Identifier: MIT
// The settings the programs take from their environment, read here only and
// handed down: the libraries below read no environment.
#pragma once

#include "Format.h"

#include <optional>
#include <string_view>

namespace corvane {

// The engines for a machine that has (or lacks) the AES and SHA
// instructions: each primitive's instructions where they exist, AES's
// byte-wise steps when aesSetting is "portable" (for tests, and whoever
// doubts the hardware).
TCryptoEngines ChooseEngines(std::optional<std::string_view> aesSetting, bool aesInstructions,
                             bool shaInstructions) noexcept;

// ChooseEngines for this processor and CORVANE_AES.
TCryptoEngines EnginesFromEnvironment();

} // namespace corvane
