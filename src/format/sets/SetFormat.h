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

#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

const TFormat& SetFormat() noexcept;

struct TSetOptions final : TFormatOptions {
    std::uint32_t iterations = DefaultSealedIterations;
};

// The names and kinds the record of a set's unit named unitName declares,
// in order, read from the Pascal text alone (no key is needed); nothing
// when it declares no such record.
std::optional<std::vector<TSecretLayout>> SetRecordLayout(std::string_view text, std::string_view unitName);

} // namespace corvane
