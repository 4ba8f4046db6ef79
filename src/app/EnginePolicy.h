// SPDX-License-Identifier: MIT
// The settings the programs take from their environment, read here only and
// handed down: the library below reads no environment.
#pragma once

#include "AESCBC.h"

namespace corvane {

// The AES engine: the processor's AES instructions where they exist, unless
// CORVANE_AES is "portable" (for tests, and whoever doubts the hardware).
TAESEngine AESEngineFromEnvironment();

} // namespace corvane
