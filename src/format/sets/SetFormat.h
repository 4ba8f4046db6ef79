// SPDX-License-Identifier: MIT
// A set of named secrets (docs/sealed-format.md): their list sealed as one
// message of kind S, declared as the sealed format's four constants at
// "$MENSAJESELLADO$", with the unit's record fields at "$CAMPOSSECRETOS$"
// and the statements that take them out at "$LECTURASSECRETOS$". Asked for
// by the user, never chosen by a template; read back by the kind in its
// header.
#pragma once

#include "Format.h"
#include "SealedFormat.h"

namespace corvane {

const TFormat& SetFormat() noexcept;

struct TSetOptions final : TFormatOptions {
    std::uint32_t iterations = DefaultSealedIterations;
};

} // namespace corvane
