// SPDX-License-Identifier: MIT
// What every output format is: a declaration placeholder in templates, the
// encoding its texts are encrypted in, its options, a writer of its typed
// constants and a reader that finds them in a file again. Each format is a
// room of its own (classic/, sealed/, sets/); Formats.h names them all in one
// table.
#pragma once

#include "AESCBC.h"
#include "MessageReader.h"
#include "PascalConstants.h"
#include "Secret.h"
#include "SHA256.h"
#include "TextSink.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TPascalConstants;

// Larger generated files are refused before a byte of them is looked at; a
// caller that reads the file may refuse them before reading.
inline constexpr std::uint64_t MaxGeneratedSourceSize = std::uint64_t{1} << 30;

// A file asking for more iterations of a key derivation than the reader's
// bound is refused rather than derived from: a damaged count could cost up
// to an hour. The default bound takes some 5 s with the SHA instructions,
// 80 times the sealed format's default count.
inline constexpr std::uint32_t MaxOpenedIterations = 50'000'000;

// The engines every primitive runs on, chosen by the caller (app/).
struct TCryptoEngines {
    TAESEngine aes;
    TSHA256Engine sha256;
};

// The encoding a format's message and key are encrypted in: the texts'
// 8-bit encoding (UTF-8 on Linux, the ANSI code page on Windows), or UTF-8
// on every system.
enum class TTextEncoding { SystemText, Utf8 };

// What a payload is: text, bytes taken exactly as they are, or a set of
// named secrets.
enum class TPayloadKind : std::uint8_t { Text = 'T', Binary = 'B', Set = 'S' };

// One secret of a set, by its name: a text (UTF-8) or bytes.
struct TNamedSecret {
    std::string name;
    TPayloadKind kind = TPayloadKind::Text;
    platform::TSecretString value;
};

// A secret's name and kind, as a set's record declares them.
struct TSecretLayout {
    std::string name;
    TPayloadKind kind = TPayloadKind::Text;
    bool operator==(const TSecretLayout&) const = default;
};

inline constexpr std::size_t MaxSecretNameSize = 63;
inline constexpr std::size_t MaxSecrets = 1000;

// Why the name cannot name a secret (a Pascal identifier of at most 63 ASCII
// characters, no reserved word), as the end of a sentence such as "is not a
// Pascal identifier"; nothing when it can.
std::optional<std::string> SecretNameProblem(std::string_view name);

// A format's own options: each format that has some derives its type from
// this one and reads them back (a format given none takes its defaults).
class TFormatOptions {
public:
    virtual ~TFormatOptions() = default;
};

// The options a format of options type T was given, or its defaults when
// none; another format's are refused (std::invalid_argument).
template <class T>
const T& OptionsOr(const TFormatOptions* options, const T& defaults)
{
    if (options == nullptr) {
        return defaults;
    }
    if (const auto* own = dynamic_cast<const T*>(options)) {
        return *own;
    }
    throw std::invalid_argument("the options of another format");
}

// What a format encrypts: a message (trimmed or exact, never empty) for a
// format whose payload is a text or bytes, or the secrets of a set, for one
// whose payload kind is TPayloadKind::Set.
struct TPayload {
    TMessageReader* message = nullptr;
    std::span<const TNamedSecret> secrets;
};

// One message encrypted under one key, its declaration written as often as
// it is asked for, with the same bytes every time.
class TEncryptedMessage {
public:
    virtual ~TEncryptedMessage() = default;
    // The lines separated by lineBreak, no final one.
    // Throws what the message reader and the sink throw.
    virtual void WriteDeclaration(TTextSink& sink, TLineBreak lineBreak) = 0;
    // The AES engine that ran.
    virtual TAESEngine EngineRan() const noexcept = 0;
    // What replaces the format's extra placeholder number index (see
    // TFormat::ExtraPlaceholders), its lines separated by lineBreak.
    virtual void WriteExtra(std::size_t index, TTextSink& sink, TLineBreak lineBreak);
    // Encrypts the same payload again for a file whose content changes,
    // under RandomSize() fresh random bytes, keeping of this encryption what
    // the format may keep (a sealed one: the salt, and so the keys derived
    // from it, with a fresh initial vector). Nothing for a format without
    // random bytes: the same payload under the same key is the same.
    virtual void Renew(std::span<const std::uint8_t> random);
};

class TFormat;

// A file's message once opened with a key.
struct TOpenedSource {
    const TFormat* format = nullptr;
    // False when the format checks the key and it did not match (or the
    // file is damaged), and then `message` is empty. A format without a
    // check decrypts under any key, and those bytes are the message.
    bool keyMatched = true;
    TPayloadKind kind = TPayloadKind::Text;
    // The message as the generated program gives it back; for a set,
    // nothing, and its secrets in their order instead.
    platform::TSecretString message;
    std::vector<TNamedSecret> secrets;
    // The derivation's cost the file was written with; 0 for a format
    // without one.
    std::uint32_t iterations = 0;
};

// Where a single message goes as it is decrypted: asked once the key has
// opened the file (and any check passed), before the first byte, with what
// is known of the file then (format, kind, iterations). A sink takes every
// byte in order; nothing (or no output at all) holds the message in
// TOpenedSource::message. What it throws passes through. A set's secrets
// are always held, and never asked about.
using TMessageOutput = std::function<TTextSink*(const TOpenedSource& opened)>;

// A format's constants, read and checked, before any key is asked for.
class TReadDeclaration {
public:
    virtual ~TReadDeclaration() = default;
    // The payload encrypted as this file was written: under its random
    // bytes and what it derived from them, when the file opens under this
    // key with these options (its check passes), so that the same payload
    // gives the same declaration; nothing otherwise. key and payload stay
    // referenced until the result is gone.
    virtual std::unique_ptr<TEncryptedMessage> EncryptAsWritten(const TPayload& payload, std::string_view key,
                                                                const TFormatOptions* options,
                                                                const TCryptoEngines& engines) const = 0;
    // Decrypts under the key, trimmed as when the file was written, the
    // file's text read again as it goes. Throws std::bad_alloc, and
    // TCorvaneError when the text cannot be read or no longer holds what was
    // checked.
    virtual TOpenedSource Open(std::string_view trimmedKey, const TCryptoEngines& engines,
                               const TMessageOutput& output) const = 0;
    TOpenedSource Open(std::string_view trimmedKey, const TCryptoEngines& engines) const
    {
        return Open(trimmedKey, engines, {});
    }
};

class TFormat {
public:
    virtual ~TFormat() = default;
    // The template's placeholder for the declaration, matched in any ASCII
    // letter case.
    virtual std::string_view Placeholder() const noexcept = 0;
    // Whether a template may hold the placeholder once only: constants
    // declared twice would not compile.
    virtual bool PlaceholderOnce() const noexcept = 0;
    // Whether a template's placeholder chooses this format; otherwise the
    // user asks for it, and its template shares another's placeholder.
    virtual bool ChosenByTemplate() const noexcept { return true; }
    // The placeholders besides the declaration's that the format fills.
    virtual std::span<const std::string_view> ExtraPlaceholders() const noexcept { return {}; }
    // The templates shipped for the format, as named beside the programs:
    // a program's and a unit's, "" where it has none.
    struct TShippedTemplates {
        std::string_view program;
        std::string_view unit;
    };
    virtual TShippedTemplates Templates() const noexcept = 0;
    virtual TTextEncoding Encoding() const noexcept = 0;
    // What the payload is under these options: a text, bytes taken exactly
    // as they are (untrimmed), or a set of secrets (TPayload::secrets).
    virtual TPayloadKind PayloadKind(const TFormatOptions* options) const = 0;
    // The cost of the key derivation these options ask for; 0 for a format
    // without one.
    virtual std::uint32_t Iterations(const TFormatOptions*) const { return 0; }
    // The options that write a payload of this kind at this derivation cost
    // (ignored by a format without one): how a file is written again.
    virtual std::unique_ptr<TFormatOptions> OptionsFor(TPayloadKind kind, std::uint32_t iterations) const = 0;
    // Whether opening a file tells a wrong key; a format without such a
    // check decrypts under any key.
    virtual bool ChecksKey() const noexcept = 0;
    // What a file of the format holds, for the texts about it, e.g. "a
    // sealed message".
    virtual std::string_view WhatItHolds() const noexcept = 0;
    // How many random bytes each encryption takes (fresh for each message).
    virtual std::size_t RandomSize() const noexcept = 0;
    // Whether a source file is measured before it is written, so that none
    // is written that cannot be read back; for a format that streams, the
    // measure costs one more encryption.
    virtual bool HoldsMessage() const noexcept = 0;
    // The constants that name a file as this format's: a format names none
    // (the one that reads every other file) or some, and a file declaring
    // any of them is this format's when Identifies says so.
    virtual std::span<const std::string_view> OwnConstants() const noexcept = 0;
    // Whether a file that declares some of OwnConstants() is this format's.
    // Formats that share their constants tell their files apart here, so
    // that no file is ever two formats'.
    virtual bool Identifies(const TPascalConstants& constants) const;
    // Every constant the reader looks for.
    virtual std::span<const std::string_view> Constants() const noexcept = 0;

    // Encrypts the payload under the trimmed key, in Encoding(), with the
    // options (none: the defaults). random holds RandomSize() bytes. A
    // format may hold the payload whole; one that reads it as it writes
    // keeps payload and key referenced until the result is gone.
    virtual std::unique_ptr<TEncryptedMessage> Encrypt(const TPayload& payload, std::string_view key,
                                                       const TFormatOptions* options,
                                                       std::span<const std::uint8_t> random,
                                                       const TCryptoEngines& engines) const = 0;

    // Reads this format's constants, which the declaration keeps
    // referenced to read again when it is opened. Throws TCorvaneError naming
    // displayName when they are missing or wrong, or the file asks for
    // more than maxIterations of a derivation.
    virtual std::unique_ptr<TReadDeclaration> Read(const TPascalConstants& constants, std::string_view displayName,
                                                   std::uint32_t maxIterations) const = 0;
};

} // namespace corvane
