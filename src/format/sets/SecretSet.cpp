// SPDX-License-Identifier: MIT
#include "SecretSet.h"

#include "PascalNames.h"
#include "TextEncoding.h"
#include "TextRules.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace corvane {
namespace {

void AppendBigEndian(std::string& out, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = bytes; i-- > 0;) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Reads the list from its start; every read checks what is left first.
class TListReader {
public:
    explicit TListReader(std::string_view list) noexcept : FList(list) {}

    std::optional<std::uint64_t> Number(std::size_t bytes) noexcept
    {
        if (FList.size() - FAt < bytes) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            value = value << 8 | static_cast<unsigned char>(FList[FAt++]);
        }
        return value;
    }

    std::optional<std::string_view> Bytes(std::uint64_t size) noexcept
    {
        if (FList.size() - FAt < size) {
            return std::nullopt;
        }
        const std::string_view bytes = FList.substr(FAt, static_cast<std::size_t>(size));
        FAt += static_cast<std::size_t>(size);
        return bytes;
    }

    bool AtEnd() const noexcept { return FAt == FList.size(); }

private:
    std::string_view FList;
    std::size_t FAt = 0;
};

} // namespace

TSecretListReader::TSecretListReader(std::span<const TNamedSecret> secrets) : FSecrets(secrets)
{
    if (secrets.empty() || secrets.size() > MaxSecrets) {
        throw std::invalid_argument("a set holds 1 to 1000 secrets");
    }
    FHeads.reserve(secrets.size());
    for (std::size_t i = 0; i < secrets.size(); ++i) {
        const TNamedSecret& secret = secrets[i];
        if (SecretNameProblem(secret.name)) {
            throw std::invalid_argument("a secret's name that cannot stand in Pascal");
        }
        if (std::any_of(secrets.begin(), secrets.begin() + static_cast<std::ptrdiff_t>(i),
                        [&](const TNamedSecret& earlier) { return EqualIgnoringCase(earlier.name, secret.name); })) {
            throw std::invalid_argument("two secrets of one name");
        }
        if (secret.kind != TPayloadKind::Text && secret.kind != TPayloadKind::Binary) {
            throw std::invalid_argument("a secret is a text or bytes");
        }
        if (secret.kind == TPayloadKind::Text && !IsValidUtf8(secret.value)) {
            throw std::invalid_argument("a text that is not UTF-8");
        }
        if (secret.value.size() > 0xFFFFFFFFu) {
            throw std::invalid_argument("a secret of 4 GiB or more");
        }
        std::string head;
        if (i == 0) {
            AppendBigEndian(head, secrets.size(), 2);
        }
        AppendBigEndian(head, secret.name.size(), 1);
        head += secret.name;
        head += static_cast<char>(secret.kind);
        AppendBigEndian(head, secret.value.size(), 4);
        FSize += head.size() + secret.value.size();
        FHeads.push_back(std::move(head));
    }
}

void TSecretListReader::ReadAt(std::uint64_t offset, std::span<char> buffer)
{
    // Each secret is its head, then its value: copied piece by piece where
    // the buffer meets them.
    std::uint64_t start = 0;
    std::size_t filled = 0;
    const auto copy = [&](std::string_view piece) {
        const std::uint64_t end = start + piece.size();
        const std::uint64_t at = offset + filled;
        if (filled < buffer.size() && at < end) {
            const auto from = static_cast<std::size_t>(at - start);
            const std::size_t count = std::min(piece.size() - from, buffer.size() - filled);
            std::copy_n(piece.data() + from, count, buffer.data() + filled);
            filled += count;
        }
        start = end;
    };
    for (std::size_t i = 0; i < FSecrets.size() && filled < buffer.size(); ++i) {
        copy(FHeads[i]);
        copy(FSecrets[i].value);
    }
}

platform::TSecretString EncodeSecretList(std::span<const TNamedSecret> secrets)
{
    TSecretListReader reader(secrets);
    platform::TSecretString list(static_cast<std::size_t>(reader.Size()), '\0');
    reader.ReadAt(0, list);
    return list;
}

std::optional<std::vector<TNamedSecret>> DecodeSecretList(std::string_view list)
{
    TListReader reader(list);
    const std::optional<std::uint64_t> count = reader.Number(2);
    if (!count || *count == 0 || *count > MaxSecrets) {
        return std::nullopt;
    }
    std::vector<TNamedSecret> secrets;
    secrets.reserve(static_cast<std::size_t>(*count));
    for (std::uint64_t i = 0; i < *count; ++i) {
        const std::optional<std::uint64_t> nameSize = reader.Number(1);
        const std::optional<std::string_view> name = nameSize ? reader.Bytes(*nameSize) : std::nullopt;
        const std::optional<std::uint64_t> kind = reader.Number(1);
        const std::optional<std::uint64_t> valueSize = reader.Number(4);
        const std::optional<std::string_view> value = valueSize ? reader.Bytes(*valueSize) : std::nullopt;
        if (!name || !kind || !value || SecretNameProblem(*name) ||
            (*kind != static_cast<std::uint8_t>(TPayloadKind::Text) &&
             *kind != static_cast<std::uint8_t>(TPayloadKind::Binary)) ||
            (*kind == static_cast<std::uint8_t>(TPayloadKind::Text) && !IsValidUtf8(*value)) ||
            std::any_of(secrets.begin(), secrets.end(),
                        [&](const TNamedSecret& earlier) { return EqualIgnoringCase(earlier.name, *name); })) {
            return std::nullopt;
        }
        secrets.push_back({std::string(*name), static_cast<TPayloadKind>(*kind), platform::TSecretString(*value)});
    }
    if (!reader.AtEnd()) {
        return std::nullopt;
    }
    return secrets;
}

} // namespace corvane
