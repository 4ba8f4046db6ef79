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

// Most significant byte first: 300 in two bytes is 0x01, 0x2C. Higher bits are dropped without
// notice, so a caller must make sure that the value fits.
void AppendBigEndian(std::string& out, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = bytes; i-- > 0;) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

// Checks the whole set before anything can be read, and builds each secret's head: name size (1
// byte), name, kind (1) and value size (4). One secret "ab" with the value "xyz" has a head of 2 +
// 1 + 2 + 1 + 4 = 10 bytes, and FSize becomes 13.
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
        // Compared with the earlier secrets only, which covers each pair once. Case is ignored
        // because Pascal identifiers ignore it.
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
        // The largest size that the four bytes in the head can hold.
        if (secret.value.size() > 0xFFFFFFFFu) {
            throw std::invalid_argument("a secret of 4 GiB or more");
        }
        std::string head;
        // The count goes into the first head, so that ReadAt sees nothing but pairs of head and
        // value.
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

// Walks the list from its start on each call and keeps no position, so offsets may come in any
// order. Past the list's end the rest of the buffer is left untouched, without an error.
void TSecretListReader::ReadAt(std::uint64_t offset, std::span<char> buffer)
{
    // Each secret is its head, then its value: copied piece by piece where
    // the buffer meets them.
    std::uint64_t start = 0;
    std::size_t filled = 0;
    const auto copy = [&](std::string_view piece) {
        const std::uint64_t end = start + piece.size();
        const std::uint64_t at = offset + filled;
        // With a head of 10 bytes and a value of 3, reading 4 bytes at offset 8 takes the head's
        // last 2, then the value's first 2. at is never below start: earlier pieces were either
        // skipped whole or copied to their end.
        if (filled < buffer.size() && at < end) {
            const auto from = static_cast<std::size_t>(at - start);
            const std::size_t count = std::min(piece.size() - from, buffer.size() - filled);
            std::copy_n(piece.data() + from, count, buffer.data() + filled);
            filled += count;
        }
        // Moved on for skipped pieces too, or the later ones would be placed wrongly.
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
    TSecretListDecoder decoder(list.size());
    decoder.Feed(list);
    return decoder.Finish();
}

// Takes the list cut anywhere: a field that is not complete waits in FField, a value in its
// secret, until a later piece brings the rest. After a failure all further bytes are ignored, and
// Finish reports it.
void TSecretListDecoder::Feed(std::string_view piece)
{
    while (!piece.empty() && FStep != TStep::Failed) {
        // The Count step serves twice: with FCount 0 it awaits the list's first field, with FCount
        // set it marks the end.
        if (FStep == TStep::Count && FCount > 0) {
            FStep = TStep::Failed; // bytes after the last secret
            break;
        }
        if (FStep == TStep::Value) {
            platform::TSecretString& value = FSecrets.back().value;
            // At least one byte is missing here, since an empty value is ended in TakeField and
            // never waits in this step.
            const auto count =
                static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), FValueSize - value.size()));
            value.append(piece.substr(0, count));
            piece.remove_prefix(count);
            // Held at zero, so that more bytes than were announced cannot wrap it round.
            FLeft -= std::min<std::uint64_t>(FLeft, count);
            if (value.size() == FValueSize && !EndValue()) {
                FStep = TStep::Failed;
            }
            continue;
        }
        const std::size_t count = std::min(piece.size(), FWanted - FField.size());
        FField.append(piece.substr(0, count));
        piece.remove_prefix(count);
        FLeft -= std::min<std::uint64_t>(FLeft, count);
        if (FField.size() == FWanted && !TakeField()) {
            FStep = TStep::Failed;
        }
    }
}

// Acts on a complete field and sets the next step and its size; false makes Feed fail the list.
// The bytes are read as a big-endian number, 0x01, 0x2C as 300, which the Name step does not use.
bool TSecretListDecoder::TakeField()
{
    std::uint64_t number = 0;
    for (const char c : FField) {
        number = number << 8 | static_cast<unsigned char>(c);
    }
    switch (FStep) {
    case TStep::Count:
        if (number == 0 || number > MaxSecrets) {
            return false;
        }
        FCount = number;
        FSecrets.reserve(static_cast<std::size_t>(number));
        FStep = TStep::NameSize;
        FWanted = 1;
        break;
    case TStep::NameSize:
        FSecrets.emplace_back();
        FStep = TStep::Name;
        FWanted = static_cast<std::size_t>(number);
        if (FWanted == 0) {
            return false;
        }
        break;
    case TStep::Name:
        FSecrets.back().name = FField;
        // The last element is the secret being read, already given this name, so it is left out of
        // the comparison.
        if (SecretNameProblem(FField) ||
            std::any_of(FSecrets.begin(), FSecrets.end() - 1,
                        [&](const TNamedSecret& earlier) { return EqualIgnoringCase(earlier.name, FField); })) {
            return false;
        }
        FStep = TStep::Kind;
        FWanted = 1;
        break;
    case TStep::Kind:
        if (number != static_cast<std::uint8_t>(TPayloadKind::Text) &&
            number != static_cast<std::uint8_t>(TPayloadKind::Binary)) {
            return false;
        }
        FSecrets.back().kind = static_cast<TPayloadKind>(number);
        FStep = TStep::ValueSize;
        FWanted = 4;
        break;
    case TStep::ValueSize:
        FValueSize = number;
        // The declared size is not yet backed by bytes: a list with 20 left that declares
        // 4000000000 reserves 20.
        FSecrets.back().value.reserve(static_cast<std::size_t>(std::min(number, FLeft)));
        FStep = TStep::Value;
        FField.clear();
        // An empty value brings no bytes that would make Feed end it, so it is ended here, and
        // EndValue replaces the step set above.
        return FValueSize > 0 || EndValue();
    default:
        return false;
    }
    FField.clear();
    return true;
}

// UTF-8 is checked on the complete value, because a character may be split between two pieces.
bool TSecretListDecoder::EndValue()
{
    const TNamedSecret& secret = FSecrets.back();
    if (secret.kind == TPayloadKind::Text && !IsValidUtf8(secret.value)) {
        return false;
    }
    if (FSecrets.size() == FCount) {
        FStep = TStep::Count; // the end: nothing may follow
    } else {
        FStep = TStep::NameSize;
        FWanted = 1;
    }
    return true;
}

// A list cut short stops in another step, and one never fed has FCount 0; both give nothing, and
// the secrets read so far are dropped. On success the secrets are moved out, so the decoder is
// spent.
std::optional<std::vector<TNamedSecret>> TSecretListDecoder::Finish()
{
    if (FStep != TStep::Count || FCount == 0 || FSecrets.size() != FCount) {
        FSecrets.clear();
        return std::nullopt;
    }
    return std::move(FSecrets);
}

} // namespace corvane
