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
