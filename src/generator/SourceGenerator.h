// SPDX-License-Identifier: MIT
// The product's work, done once for every front end: the message and key as
// the user gave them in; trimmed, converted or refused, encrypted, the
// template filled, and the Pascal source written (or the declaration alone).
#pragma once

#include "AESCBC.h"
#include "TextSink.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

// A text as the user gave it: typed (in a box, as an option, at the
// terminal, in an environment variable), in UTF-8; or the bytes of a file,
// named by its path ("-": standard input).
struct TUserText {
    enum class TForm { Typed, File };
    TForm form = TForm::Typed;
    std::string value;

    static TUserText Typed(std::string utf8) { return {TForm::Typed, std::move(utf8)}; }
    static TUserText File(std::string path) { return {TForm::File, std::move(path)}; }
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

struct TGenerationRequest {
    TUserText message;
    // Asked for only once the message is known not to be empty, so that
    // nobody types a key for nothing.
    std::function<TUserText()> key;
    std::variant<TSourceFileOutput, TDeclarationOutput> output;
    TAESEngine engine = BestAESEngine();
};

enum class TGenerationStatus {
    Written,         // the file or declaration is out
    Unchanged,       // the output file already held exactly these bytes: left untouched
    Cancelled,       // no path was chosen: nothing written
    MessageEmpty,    // nothing left of the message once trimmed
    KeyEmpty,        // nothing left of the key once trimmed
    KeyHasLineBreak, // a key no program's one-line prompt could take back
};

struct TGenerationResult {
    TGenerationStatus status = TGenerationStatus::Written;
    std::string outputPath;            // the ".pas" file, for a source file
    bool templateEmpty = false;        // what the template holds, for warnings
    bool templateHasDeclaration = false;
    bool templateHasName = false;
    std::optional<TAESEngine> engineRan;
};

// Does the work in this order: the message is read and trimmed (bytes
// 0x00..0x20 at both ends); the key is asked for and trimmed; typed texts
// are converted to the texts' encoding or refused; the template is read;
// the path is chosen; the file is written, unless it already holds exactly
// what would be written. Stops early with the matching status. Throws
// TCorvaneError with the text the user sees ("Cannot open file ...",
// "Cannot create file ...", "Stream write error", "The message holds
// characters ..."), and whatever the output's callbacks and sink throw.
TGenerationResult GenerateSource(const TGenerationRequest& request);

} // namespace corvane
