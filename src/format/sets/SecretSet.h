// SPDX-License-Identifier: MIT
// The list a set of named secrets seals (docs/sealed-format.md, "Sets of
// named secrets"): the count, then each secret's name, kind and value, all
// numbers big-endian.
#pragma once

#include "Format.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

inline constexpr std::size_t MaxSecretNameSize = 63;
inline constexpr std::size_t MaxSecrets = 1000;

// Why the name cannot name a secret (a Pascal identifier of at most 63 ASCII
// characters, no reserved word), as the end of a sentence such as "is not a
// Pascal identifier"; nothing when it can.
std::optional<std::string> SecretNameProblem(std::string_view name);

// The list of the secrets, in their order. Throws std::invalid_argument for
// no secrets or more than MaxSecrets, a name SecretNameProblem refuses, two
// names equal but for letter case, a kind other than text or bytes, a text
// that is not UTF-8, or a value of 2^32 bytes or more.
platform::TSecretString EncodeSecretList(std::span<const TNamedSecret> secrets);

// The secrets of a list, or nothing when it is not one EncodeSecretList
// could have written.
std::optional<std::vector<TNamedSecret>> DecodeSecretList(std::string_view list);

} // namespace corvane
