// SPDX-License-Identifier: MIT
// The one failure the user sees: what() is the exact message, in English;
// or, for a failure whose words depend on the front end (it names what only
// that front end has, such as a command-line option), its kind and facts,
// which each front end words from its own table.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {

enum class TFailureKind : std::uint8_t {
    Worded,                // what() is the text
    TextNotUtf8,           // a text to seal is not UTF-8, where bytes could be sealed as they are
    IterationsOverBound,   // file: its sealed header asks for count iterations, more than bound
    WrittenTooLarge,       // file: a file written by a format that holds its payload would be larger than bound bytes
    UpdatedTooLarge,       // file: a file updated in place would be larger than bound bytes
    SecretNotUtf8,         // name: a set's secret given as a text is not UTF-8; it could be given as bytes
    CannotOpen,            // file could not be opened or read, for the system's reason
    ChangedWhileRead,      // file: a file read in pieces ended before the size it had when opened
    StdinUnreadable,       // standard input could not be read, for the system's reason
    CannotCreate,          // file could not be created, written or put in place, for the system's reason
    WriteIncomplete,       // fewer bytes reached a file than were given (a full disk, say)
    StdoutUnwritable,      // standard output could not be written, for the system's reason
    MessageTooLarge,       // the message is larger than bound bytes
    SecretTooLarge,        // name: a set's secret is larger than bound bytes
    SecretsTooLarge,       // name: the secrets up to it are larger than bound bytes together
    KeyTooLong,            // the key, trimmed, is longer than bound bytes
    KeyNotUtf8,            // a key to be taken in UTF-8 is not UTF-8
    KeyEmpty,              // the key that opens a file is empty once trimmed
    SecretsOverCount,      // a set updated would hold more than bound secrets
    LargerThanOurs,        // file is larger than bound bytes, more than any file Corvane writes
    TemplateTooLarge,      // file: a template is larger than bound bytes
    ChangedWhileSealed,    // the message read in pieces was not the same at its two readings
    ChangedWhileOpened,    // file: a sealed file was not the same at its two readings
    KeyNotUtf16,           // a key file marked as UTF-16 holds half a character or a lone surrogate
    SetListDamaged,        // file: a set's list of secrets, behind a matching tag, does not decode
    MessageNotInCodePage,  // the message holds characters code page count (0: the locale's encoding) has no form for
    KeyNotInCodePage,      // the key holds characters code page count (0: the locale's encoding) has no form for
    FileNameNotInCodePage, // file: its name holds characters code page count (0: the locale's encoding) has no form for
    TemplateHoldsTwo,      // file: a template holds both placeholders name and other, of two formats
    TemplateRepeats,       // file: a template holds placeholder name more than once; its format holds what holds tells
    TemplateLacks,         // file: a template has no placeholder name, which the format holding holds needs
    NotOurs,               // file: not a file Corvane wrote, for the reader's reason with its facts
    Unopenable,            // file: a file Corvane wrote that cannot be opened, for the reader's reason
    KeyHasLineBreak,       // the key that opens a file has more than one line
};

// Why the reader refuses a file. name is the constant concerned, line the
// line the reader stopped on; count and bound the numbers found and wanted.
enum class TReaderReason : std::uint8_t {
    None,
    NoConstant,          // no constant name is declared
    NumberCount,         // name holds count numbers, not bound
    BlockCount,          // name holds count blocks, not bound
    Unexpected,          // name has byte where token (or other) belongs
    NumberUnexpected,    // name has byte where a number belongs
    LowerBoundNotZero,   // the lower bound of name is not 0
    LowerBoundTooLong,   // the lower bound of name has more than bound digits
    LowerBoundNotNumber, // the lower bound of name is not a number
    BoundTooLong,        // the bound of name has more than bound digits
    BoundNotNumber,      // the bound of name is not a number
    NumberTooLong,       // a number in name has more than bound digits
    NumberOver255,       // a number in name is over 255
    CutShort,            // the constant name ends with the file
    LaterVersion,        // the sealed header is of a version this one cannot open
};

struct TFailure {
    TFailureKind kind = TFailureKind::Worded;
    std::string file{};
    std::uint64_t count = 0;
    std::uint64_t bound = 0;
    std::string name{};
    std::string reason{}; // the system's own text, as platform/ gives it
    std::string other{};  // a second name beside name, such as the other placeholder a template holds
    std::string holds{};  // what a format holds, in the format's own words (TFormat::WhatItHolds)
    TReaderReason reader = TReaderReason::None;
    std::uint64_t line = 0;
    std::uint8_t byte = 0; // the byte the reader found instead of token
    std::string token{};   // the Pascal token the reader looked for; other, when given, the one it also took
};

class TCorvaneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // what() then names the kind only: the front end words it.
    explicit TCorvaneError(TFailure failure);
    // Worded for a failure built from a text.
    const TFailure& Failure() const noexcept { return FFailure; }

private:
    TFailure FFailure;
};

// The text an error box shows for a message: a "." is added when the last
// byte lies above "." (a letter, a digit, ':', '?' ...); a message ending in
// ".", a blank, '!', ')', ',' or another byte below "." stays as it is.
std::string ErrorBoxText(std::string_view message);

} // namespace corvane
