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

// The same for a list handed over in pieces, each value held once, where it
// is given back. A value is reserved no larger than what is left of size,
// the list's length.
class TSecretListDecoder {
public:
    explicit TSecretListDecoder(std::uint64_t size) noexcept : FLeft(size) {}
    void Feed(std::string_view piece);
    // The secrets, or nothing when the pieces were not such a list.
    std::optional<std::vector<TNamedSecret>> Finish();

private:
    enum class TStep { Count, NameSize, Name, Kind, ValueSize, Value, Failed };
    // Whether the field read so far makes a valid list; moves on.
    bool TakeField();
    // The secret whose value is complete, checked.
    bool EndValue();

    TStep FStep = TStep::Count;
    std::size_t FWanted = 2; // bytes of the field FStep reads
    std::string FField;
    std::uint64_t FCount = 0;
    std::uint64_t FValueSize = 0;
    std::uint64_t FLeft;
    std::vector<TNamedSecret> FSecrets;
};

} // namespace corvane
