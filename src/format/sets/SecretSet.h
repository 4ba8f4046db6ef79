// SPDX-License-Identifier: MIT
// The list a set of named secrets seals (docs/sealed-format.md, "Sets of
// named secrets"): the count, then each secret's name, kind and value, all
// numbers big-endian.
#pragma once

#include "Format.h"
#include "MessageReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The list of the secrets, in their order, read where the secrets lie: it
// holds no copy of a value. Throws std::invalid_argument for no secrets or
// more than MaxSecrets, a name SecretNameProblem refuses, two names equal
// but for letter case, a kind other than text or bytes, a text that is not
// UTF-8, or a value of 2^32 bytes or more. The secrets stay referenced.
class TSecretListReader final : public TMessageReader {
public:
    explicit TSecretListReader(std::span<const TNamedSecret> secrets);
    std::uint64_t Size() const override { return FSize; }
    void ReadAt(std::uint64_t offset, std::span<char> buffer) override;

private:
    // Each secret's bytes before its value: name size, name, kind, value
    // size; the count before the first.
    std::span<const TNamedSecret> FSecrets;
    std::vector<std::string> FHeads;
    std::uint64_t FSize = 0;
};

// The whole list, as TSecretListReader reads it.
platform::TSecretString EncodeSecretList(std::span<const TNamedSecret> secrets);

// The secrets of a list, or nothing when it is not one EncodeSecretList
// could have written.
std::optional<std::vector<TNamedSecret>> DecodeSecretList(std::string_view list);

} // namespace corvane
