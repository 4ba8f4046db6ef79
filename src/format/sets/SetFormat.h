// SPDX-License-Identifier: MIT
// A set of named secrets (docs/sealed-format.md): their list sealed as one
// message of kind S, declared as the sealed format's four constants at
// "$MENSAJESELLADO$", with the unit's record fields at "$CAMPOSSECRETOS$"
// and the statements that take them out at "$LECTURASSECRETOS$". Asked for
// by the user, never chosen by a template; read back by the kind in its
// header.
#pragma once

#include "Format.h"

namespace corvane {

const TFormat& SetFormat() noexcept;

} // namespace corvane
