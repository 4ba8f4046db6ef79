// SPDX-License-Identifier: MIT
// Every text the window shows of its own, for both windows: the caption, the
// labels and the button in Spanish, and in English the failures that are the
// window's and not the generator's. The error box adds the final ".".
#pragma once

#include "CorvaneError.h"
#include "SizeText.h"
#include "SourceGenerator.h"

#include <string>
#include <string_view>

namespace corvane::ui {

inline constexpr std::string_view KWindowCaption = "Corvane - https://corvane.example.org";
inline constexpr std::string_view KLabel1Text = "Mensaje";
inline constexpr std::string_view KLabel2Text = "Clave";
inline constexpr std::string_view KBtnCifrarText = "Cifrar";

// A key refused for its line breaks, whether it writes or opens a file.
inline constexpr std::string_view KKeyHasLineBreakText = "The key has more than one line; give it as a single line";

// Why the reader refused a file, as told after its name.
inline std::string ReaderReasonText(const TFailure& failure)
{
    // Any byte but printable ASCII by its value, so that the message stays one line.
    const auto shown = [](std::uint8_t byte) {
        static constexpr char digits[] = "0123456789ABCDEF";
        return byte > 0x20 && byte < 0x7F ? "\"" + std::string(1, static_cast<char>(byte)) + "\""
                                          : std::string("byte 0x") + digits[byte >> 4] + digits[byte & 0x0F];
    };
    const std::string& name = failure.name;
    const std::string line = ", line " + std::to_string(failure.line);
    const std::string digits = " has more than " + std::to_string(failure.bound) + " digits" + line;
    switch (failure.reader) {
    case TReaderReason::None:
        break;
    case TReaderReason::NoConstant:
        return "no constant " + name;
    case TReaderReason::NumberCount:
        return name + " holds " + std::to_string(failure.count) + " numbers, not " + std::to_string(failure.bound);
    case TReaderReason::BlockCount:
        return name + " holds " + std::to_string(failure.count) + " blocks, not " + std::to_string(failure.bound);
    case TReaderReason::Unexpected:
        return name + " has " + shown(failure.byte) + " where \"" + failure.token + "\"" +
               (failure.other.empty() ? "" : " or \"" + failure.other + "\"") + " belongs" + line;
    case TReaderReason::NumberUnexpected:
        return name + " has " + shown(failure.byte) + " where a number belongs" + line;
    case TReaderReason::LowerBoundNotZero:
        return "the lower bound of " + name + " is not 0" + line;
    case TReaderReason::LowerBoundTooLong:
        return "the lower bound of " + name + digits;
    case TReaderReason::LowerBoundNotNumber:
        return "the lower bound of " + name + " is not a number" + line;
    case TReaderReason::BoundTooLong:
        return "the bound of " + name + digits;
    case TReaderReason::BoundNotNumber:
        return "the bound of " + name + " is not a number" + line;
    case TReaderReason::NumberTooLong:
        return "a number of more than " + std::to_string(failure.bound) + " digits in " + name + line;
    case TReaderReason::NumberOver255:
        return "a number over 255 in " + name + line;
    case TReaderReason::CutShort:
        return "the constant " + name + " is cut short";
    case TReaderReason::LaterVersion:
        return "its sealed header is of a later version";
    }
    return {};
}

// The failures the generator leaves to the front end to word: as
// corvane-cli words them, without its options, which the window has none of.
inline std::string FailureText(const TFailure& failure)
{
    const std::string file = "\"" + failure.file + "\"";
    const std::string cannotHold =
        " holds characters that " +
        (failure.count == 0 ? std::string("the locale's encoding") : "code page " + std::to_string(failure.count)) +
        " cannot hold.";
    switch (failure.kind) {
    case TFailureKind::Worded:
        break;
    case TFailureKind::TextNotUtf8:
        return "The message is not valid UTF-8 text";
    case TFailureKind::SecretNotUtf8:
        return "The secret \"" + failure.name + "\" is not valid UTF-8 text";
    case TFailureKind::IterationsOverBound:
        return file + " cannot be opened: its sealed header asks for " + std::to_string(failure.count) +
               " iterations, more than the " + std::to_string(failure.bound) + " Corvane tries";
    case TFailureKind::WrittenTooLarge:
    case TFailureKind::UpdatedTooLarge:
        return "Cannot create file " + file + ". It would be larger than " + SizeText(failure.bound) +
               ", the most Corvane reads back; the message is too long to be sealed";
    case TFailureKind::CannotOpen:
        return "Cannot open file " + file + ". " + failure.reason;
    case TFailureKind::ChangedWhileRead:
        return "Cannot open file " + file + ". The file changed while it was read";
    case TFailureKind::StdinUnreadable:
        return "Cannot read standard input. " + failure.reason;
    case TFailureKind::CannotCreate:
        return "Cannot create file " + file + ". " + failure.reason;
    case TFailureKind::WriteIncomplete:
        return "Stream write error";
    case TFailureKind::StdoutUnwritable:
        return "Cannot write to standard output. " + failure.reason;
    case TFailureKind::MessageTooLarge:
        return "The message is larger than " + SizeText(failure.bound) + "; its generated file could not be read back";
    case TFailureKind::SecretTooLarge:
        return "The secret \"" + failure.name + "\" is larger than " + SizeText(failure.bound) +
               "; its generated file could not be read back";
    case TFailureKind::SecretsTooLarge:
        return "The secrets up to \"" + failure.name + "\" are larger than " + SizeText(failure.bound) +
               " together; their generated file could not be read back";
    case TFailureKind::KeyTooLong:
        return "The key is longer than " + SizeText(failure.bound) + "; a key is a single line of text";
    case TFailureKind::KeyNotUtf8:
        return "The key is not valid UTF-8 text";
    case TFailureKind::KeyEmpty:
        return "The key is empty";
    case TFailureKind::SecretsOverCount:
        return "The secrets are more than " + std::to_string(failure.bound);
    case TFailureKind::LargerThanOurs:
        return file + " is not a file Corvane wrote: it is larger than " + SizeText(failure.bound);
    case TFailureKind::TemplateTooLarge:
        return "Cannot open file " + file + ". The template is larger than " + SizeText(failure.bound);
    case TFailureKind::ChangedWhileSealed:
        return "The message changed while it was sealed; read it again";
    case TFailureKind::ChangedWhileOpened:
        return file + " cannot be opened: it changed while it was read";
    case TFailureKind::KeyNotUtf16:
        return "The key is not valid UTF-16 text";
    case TFailureKind::SetListDamaged:
        return file + " cannot be opened: its list of secrets is damaged";
    case TFailureKind::MessageNotInCodePage:
        return "The message" + cannotHold;
    case TFailureKind::KeyNotInCodePage:
        return "The key" + cannotHold;
    case TFailureKind::FileNameNotInCodePage:
        return "Cannot create file " + file + ". The file name" + cannotHold;
    case TFailureKind::TemplateHoldsTwo:
        return "The template " + file + " holds both " + failure.name + " and " + failure.other +
               "; it can take only one of them";
    case TFailureKind::TemplateRepeats:
        return "The template " + file + " holds " + failure.name + " more than once; " + failure.holds +
               "'s constants can be declared only once";
    case TFailureKind::TemplateLacks:
        return "The template " + file + " has no " + failure.name + "; " + failure.holds + " needs it";
    case TFailureKind::NotOurs:
        return file + " is not a file Corvane wrote: " + ReaderReasonText(failure);
    case TFailureKind::Unopenable:
        return file + " cannot be opened: " + ReaderReasonText(failure);
    case TFailureKind::KeyHasLineBreak:
        return std::string(KKeyHasLineBreakText);
    }
    return {};
}

// The system's save dialog failed for a reason other than being cancelled.
inline std::string SaveDialogFailedText(unsigned long error)
{
    return "The save dialog failed (error " + std::to_string(error) + ")";
}

} // namespace corvane::ui
