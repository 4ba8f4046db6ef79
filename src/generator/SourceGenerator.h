// SPDX-License-Identifier: MIT
// The product's work, done once for every front end: the message and key as
// the user gave them in; trimmed, converted or refused (prepared), then
// encrypted by the chosen format, the template filled and the Pascal source
// written, or the declaration alone (emitted).
#pragma once

#include "Format.h"
#include "TemplateNames.h"
#include "TextSink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

// A text as the user gave it: typed (in a box, as an option, at the
// terminal, in an environment variable), in UTF-8; or the bytes of a file,
// named by its path ("-": standard input).
// A typed text is a key or a message, and is held as a secret.
struct TUserText {
    enum class TForm { Typed, File };
    TForm form = TForm::Typed;
    platform::TSecretString value; // Typed
    std::string path;              // File

    static TUserText Typed(platform::TSecretString utf8) { return {TForm::Typed, std::move(utf8), {}}; }
    static TUserText File(std::string path) { return {TForm::File, {}, std::move(path)}; }
};

// The save question: the path the user chose; nothing or "" when they
// cancelled. Asked only once the template has been read, so that a missing
// template is told before anyone picks a path.
using TAskSavePath = std::function<std::optional<std::string>()>;

// A Pascal source file from the template, at the path the question gives.
// The path's extension becomes ".pas" and its base name the program's name.
struct TSourceFileOutput {
    std::string templatePath;
    TAskSavePath askSavePath;
};

// The declaration alone, its lines separated by lineBreak (at most two
// bytes), no line break after it.
struct TDeclarationOutput {
    TTextSink* sink = nullptr;
    std::string lineBreak;
};

// A key is one line: longer ones are refused, and no more is read.
inline constexpr std::size_t MaxKeySize = 64 * 1024;
// The longest message or payload taken. Every byte takes at least 2.75
// bytes of the declaration (a block of sixteen one-digit numbers is a line
// of 44), so that a longer one could never make a file the reader takes back.
inline constexpr std::uint64_t MaxMessageSize = MaxGeneratedSourceSize * 4 / 11 / (1024 * 1024) * (1024 * 1024);

// One secret of a set: its name (a Pascal identifier), a text (read as a
// sealed text is) or bytes exactly, and the file that holds it ("-":
// standard input).
struct TSecretRequest {
    std::string name;
    TPayloadKind kind = TPayloadKind::Text;
    TUserText value;
};

struct TGenerationRequest {
    // The message, or for a format whose payload is a set, its secrets.
    std::variant<TUserText, std::vector<TSecretRequest>> payload;
    // Asked for only once the payload is known not to be empty, so that
    // nobody types a key for nothing.
    std::function<TUserText()> key;
    std::variant<TSourceFileOutput, TDeclarationOutput> output;

    // The format asked for, with its options (none: its defaults). A source
    // file's template must then hold its placeholder. Asked for none, a
    // source file is written in the format its template's placeholder
    // chooses, a declaration in the fallback format (Formats.h).
    const TFormat* format = nullptr;
    std::shared_ptr<const TFormatOptions> options;
    // The largest source file written by a format that holds its payload
    // whole, whose reader could take no larger one.
    std::uint64_t maxHeldFileSize = MaxGeneratedSourceSize;
    // Fills the random bytes of a format that takes them (the sealed one:
    // the salt, then the initial vector), in one call per message; the
    // system's random source when empty.
    std::function<void(std::span<std::uint8_t>)> randomBytes;
};

enum class TGenerationStatus {
    Written,             // the file or declaration is out
    Unchanged,           // the output file already held exactly these bytes: left untouched
    Cancelled,           // no path was chosen: nothing written
    MessageEmpty,        // nothing left of the message once trimmed
    KeyEmpty,            // nothing left of the key once trimmed
    KeyHasLineBreak,     // a key no program's one-line prompt could take back
    NoFormatPlaceholder, // a format was asked for, but the template lacks its placeholder
};

struct TGenerationResult {
    TGenerationStatus status = TGenerationStatus::Written;
    std::string outputPath;     // the ".pas" file, for a source file
    std::string programName;    // its base name, in UTF-8, put at "$NOMBREPROGRAMA$"
    bool templateEmpty = false; // what the template holds, for warnings
    bool templateHasDeclaration = false;
    bool templateHasName = false;
    // Why Free Pascal would refuse the name though it is an identifier.
    std::optional<TNameClash> nameClash;
    const TFormat* format = nullptr; // the format written
    std::uint32_t iterations = 0;    // its key derivation's cost; 0 for a format without one
    std::optional<TAESEngine> engineRan;
    std::string emptySecret; // MessageEmpty for a set: the secret that is empty once trimmed
};

// Does the work in this order: the template is read (a failure to read it
// told only after the key, as the texts come first; one holding both
// declaration placeholders refused at once); the message is read and trimmed
// (bytes 0x00..0x20 at both ends); the key is asked for and trimmed; the
// texts are converted or refused (to the texts' encoding, or valid UTF-8 with
// a byte-order mark dropped, as the format wants); the path is chosen; the
// file is written, unless it already holds exactly what would be written (for
// a format with random bytes: the same payload, key, options and template
// under those the file holds, when it opens under the key). A changed
// payload in such a file is written under fresh random bytes, keeping what
// the format may keep (TEncryptedMessage::Renew). Stops early with the
// matching status.
// Throws TCorvaneError with the text the user sees ("Cannot open file ...",
// "Cannot create file ...", "Stream write error", "The message holds
// characters ...") or with a failure the front end words (TFailure: a text
// to seal that is not UTF-8, a file too large to be read back), and
// whatever the output's callbacks and sink throw.
TGenerationResult GenerateSource(const TGenerationRequest& request, const TCryptoEngines& engines);

// Reads a generated file of any format back (see Formats.h) and opens it
// with the key, asked for once the file is known to be one: converted as
// the file's format wants it. The file is read in pieces, never whole, and
// a single message goes where output says as it is decrypted (see
// TMessageOutput). Throws TCorvaneError: the file cannot be read, is no
// file Corvane wrote, changed while it was read, or the key is empty or of
// two lines.
TOpenedSource OpenGeneratedFile(const std::string& path, const std::function<TUserText()>& key,
                                const TCryptoEngines& engines, const TMessageOutput& output = {});
// What OpenGeneratedFile does with the file's bytes once it has read them,
// displayName naming the file in what it throws, sealed headers asking for
// more than maxIterations refused (OpenGeneratedFile's bound is
// MaxOpenedIterations). Does not wipe the stack.
TOpenedSource OpenGeneratedBytes(std::string_view fileBytes, std::string_view displayName,
                                 const std::function<TUserText()>& key, std::uint32_t maxIterations,
                                 const TCryptoEngines& engines);

// A secret of a set an update changes: replaced where the set holds its
// name (letter case aside, spelt then as given here), otherwise added at
// the end. Its value is asked for only once the old key has opened the
// file.
struct TSecretChange {
    std::string name;
    TPayloadKind kind = TPayloadKind::Text;
    std::function<TUserText()> value;
};

struct TUpdateRequest {
    std::string path;
    // The key the file was written with, asked for first.
    std::function<TUserText()> key;
    // The new key; empty when the key stays.
    std::function<TUserText()> newKey;
    // The new cost; nothing when it stays.
    std::optional<std::uint32_t> iterations;
    // A set's changes, applied in this order: the secrets changed or added,
    // then those removed (by name, letter case aside).
    std::vector<TSecretChange> secrets;
    std::vector<std::string> removals;
    // A single message's new content; empty when it stays. binary: bytes
    // exactly, otherwise a text.
    std::function<TUserText()> message;
    bool binary = false;
    // The template the file is written from again: its format's, for a
    // unit or a program as the file is.
    std::function<std::string(const TFormat& format, bool unit)> templatePath;
    // The names, kinds and order the result must have, when given.
    std::optional<std::vector<TSecretLayout>> like;
    // As TGenerationRequest::randomBytes.
    std::function<void(std::span<std::uint8_t>)> randomBytes;
};

enum class TUpdateStatus {
    Written,             // the file holds the new content, read back and checked
    Unchanged,           // the same secrets, key and cost: the file is left alone
    NoKeyCheck,          // a format without a check that tells a wrong key (classic): not updated
    WrongKey,            // the key did not open the file
    UnknownSecret,       // a secret to remove is not in the set (name)
    NotASet,             // changes of a set asked of a single message
    NotAMessage,         // a single message's content asked of a set
    NoSecretLeft,        // every secret removed
    MessageEmpty,        // a text empty once trimmed (name: the secret's, for a set)
    KeyEmpty,            // the new key is empty once trimmed
    KeyHasLineBreak,     // the new key has more than one line
    NoFormatPlaceholder, // the template lacks the file's format's placeholder
    Unlike,              // the result's names, kinds or order are not like's
    ReadBackMismatch,    // the new content did not read back as meant: the file is left as it was
};

struct TUpdateResult {
    TUpdateStatus status = TUpdateStatus::Written;
    const TFormat* format = nullptr; // the file's
    std::string name;
    TPayloadKind kind = TPayloadKind::Set; // what the file holds
    std::vector<TSecretLayout> layout;     // Unlike: the result's
    std::optional<TAESEngine> engineRan;
    std::uint32_t iterations = 0; // the cost written
};

// Updates a sealed file in place, in this order: the file is read (a
// classic one refused before any key is asked for), opened with the old key
// (its tag checked), the changes applied (each value read as a sealed
// message's or a set's secret is), the new key asked for, and when the
// result differs from what the file holds, encrypted under fresh random
// bytes, filled into the template under the file's own base name, written
// to a temporary file beside it, read back through the reader of
// OpenGeneratedFile and opened with the new key, and only if every name,
// kind and value is as meant, put in the file's place. Nothing is written
// before that point. Throws as GenerateSource does, and whatever the
// callbacks throw.
TUpdateResult UpdateSource(const TUpdateRequest& request, const TCryptoEngines& engines);

} // namespace corvane
