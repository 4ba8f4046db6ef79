// SPDX-License-Identifier: MIT
// Every text corvane-cli says of its own, in one place: its help, its usage
// errors, its warnings and failures. The generator's and the system's texts
// come with their errors; "corvane-cli: " goes before each line it writes.
#pragma once

#include "ClassicFormat.h"
#include "CorvaneError.h"
#include "SealedFormat.h"
#include "SetFormat.h"
#include "SizeText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::cli {

// The shipped templates and the placeholder as the formats name them.
inline std::string CliUsage()
{
    // The template names come from the formats, so that a renamed template shows up here by
    // itself. They are copied into strings because a string_view cannot be joined with +.
    const std::string program(ClassicFormat().Templates().program);
    const std::string unit(ClassicFormat().Templates().unit);
    const std::string sealed(SealedFormat().Templates().program);
    const std::string sealedUnit(SealedFormat().Templates().unit);
    const std::string set(SetFormat().Templates().unit);
    // The names are set into fixed columns, so a much longer template name makes its line run over
    // the width of the others. The default of 600000 and the range of --iterations are typed into
    // the text: a change of DefaultSealedIterations or of what IterationCount accepts needs one
    // here too.
    return "Usage: corvane-cli --declaration [--sealed] (-m TEXT | -f FILE) [-k FILE]\n"
           "       corvane-cli -o OUTPUT [-t TEMPLATE | --unit] [--sealed]\n"
           "                   (-m TEXT | -f FILE) [-k FILE]\n"
           "       corvane-cli -o OUTPUT [-t TEMPLATE] [--unit] [--iterations=N]\n"
           "                   (--secret NAME=FILE | --secret-bytes NAME=FILE)... [-k FILE]\n"
           "       corvane-cli --open FILE.pas [--name NAME] [-k FILE]\n"
           "       corvane-cli --update FILE.pas [-t TEMPLATE] [--like OTHER.pas]\n"
           "                   [--secret NAME=SOURCE | --secret-bytes NAME=SOURCE\n"
           "                    | --remove NAME]... [-f FILE [--binary]]\n"
           "                   [--rekey [--new-key FILE]] [--iterations=N] [-k FILE]\n"
           "       corvane-cli --help | --version\n"
           "\n"
           "Encrypts a message with AES-256-CBC under the SHA-256 digest of a key and\n"
           "writes it as a Pascal typed constant. The sealed format (--sealed, or a\n"
           "template holding " +
           std::string(SealedPlaceholder) +
           ") derives its keys with PBKDF2 and a\n"
           "random salt, and adds a tag that tells a wrong key.\n"
           "\n"
           "      --declaration        print the declaration on standard output\n"
           "  -o, --output=OUTPUT      fill the template and write OUTPUT with its\n"
           "                           extension changed to .pas; its base name becomes\n"
           "                           the program or unit name\n"
           "  -t, --template=TEMPLATE  the template (default: " +
           program +
           " beside\n"
           "                           corvane-cli)\n"
           "      --unit               write a unit with DecryptMessage(Key) instead of\n"
           "                           a program (the template " +
           unit +
           " beside\n"
           "                           corvane-cli)\n"
           "  -m, --message=TEXT       the message is TEXT (visible to other local users)\n"
           "  -f, --message-file=FILE  the message is the content of FILE; - is standard\n"
           "                           input\n"
           "  -k, --key-file=FILE      the key is the content of FILE; - is standard input\n"
           "      --sealed             the sealed format (the template " +
           sealed +
           ",\n"
           "                           or " +
           sealedUnit +
           " with --unit); any\n"
           "                           character, in UTF-8\n"
           "      --binary             seal the message file's bytes exactly as they are\n"
           "      --iterations=N       PBKDF2 iterations of a sealed message, 1 to\n"
           "                           4294967295 (default 600000)\n"
           "      --secret=NAME=FILE   one secret of a set, a text read from FILE (- is\n"
           "                           standard input); repeat it for each secret; with\n"
           "                           -o, the unit's template " +
           set +
           "\n"
           "      --secret-bytes=NAME=FILE\n"
           "                           the same for FILE's bytes exactly\n"
           "      --open=FILE          print the message a generated file holds under the\n"
           "                           key; a sealed file says \"Wrong key.\" and exits 1\n"
           "                           for a wrong key, a classic one prints whatever the\n"
           "                           key gives, as it has no check\n"
           "      --name=NAME          with --open on a set, print that secret's value;\n"
           "                           without it, each secret's name, kind and length\n"
           "      --update=FILE        change a sealed file in place: replace or add\n"
           "                           secrets (SOURCE - is standard input, asked\n"
           "                           without echo on a terminal), -f a single\n"
           "                           message; opened with the old key first, checked\n"
           "                           before it replaces FILE\n"
           "      --remove=NAME        with --update, remove that secret\n"
           "      --rekey              with --update, a new key: --new-key FILE,\n"
           "                           CORVANE_NEW_KEY, or asked twice on the terminal\n"
           "      --new-key=FILE       the new key is the content of FILE\n"
           "      --like=OTHER.pas     the set must have OTHER's names, kinds and order\n"
           "  -h, --help               print this help and exit\n"
           "      --version            print the version and exit\n"
           "\n"
           "Without -k the key comes from the environment variable CORVANE_KEY, or is\n"
           "asked for on the terminal. Leading and trailing blanks and control\n"
           "characters of the message and the key do not count. More in corvane-cli(1).\n";
}

// --- Usage errors (exit status 2, followed by a pointer to --help) ---------

inline constexpr std::string_view TryHelpText = "Try 'corvane-cli --help'.";
inline constexpr std::string_view NoKeyText = "no key: give -k FILE, set CORVANE_KEY or run on a terminal";
inline constexpr std::string_view OpenTakesOnlyKeyText = "--open takes only -k";
inline constexpr std::string_view DeclarationAndOutputText = "--declaration and -o exclude each other";
// Told by two rules, for a message with neither --declaration nor -o and for a set without -o.
inline constexpr std::string_view NoOutputText = "give --declaration or -o OUTPUT";
inline constexpr std::string_view UnitWithOutputOnlyText = "--unit goes with -o only";
inline constexpr std::string_view TemplateWithOutputOnlyText = "-t goes with -o only";
inline constexpr std::string_view TemplateAndUnitText = "-t and --unit exclude each other";
inline constexpr std::string_view OutputIsFolderText = "-o needs a file name, not a folder";
inline constexpr std::string_view MessageTwiceText = "-m and -f exclude each other";
inline constexpr std::string_view NoMessageText = "give the message with -m or -f";
// Shared by the rule for an update and the one for a new message, so the wording has to suit both.
inline constexpr std::string_view BinaryNeedsFileText = "--binary seals a file's bytes: give the message with -f";
inline constexpr std::string_view NameGoesWithOpenText = "--name goes with --open only";
inline constexpr std::string_view SecretExcludesText =
    "--secret and --secret-bytes exclude -m, -f, --binary and --declaration";
inline constexpr std::string_view OneFromStandardInputText =
    "at most one secret, and not the key beside it, can come from standard input";
inline constexpr std::string_view BothFromStandardInputText =
    "the message and the key cannot both come from standard input";

inline constexpr std::string_view UpdateExcludesText = "--update excludes -o, --declaration, --unit, -m and --sealed";
inline constexpr std::string_view LikeGoesWithSetText = "--like goes with --update or with --secret and -o";
// This list mirrors the condition of the rule in CliOptions.cpp; a new kind of change has to be
// added in both places.
inline constexpr std::string_view NothingToUpdateText =
    "--update needs something to change: --secret, --secret-bytes, --remove, -f, --rekey or --iterations";
inline constexpr std::string_view MessageOrSetText =
    "-f changes a single message; --secret, --secret-bytes, --remove and --like change a set";
inline constexpr std::string_view NewKeyGoesWithRekeyText = "--new-key goes with --rekey";
// FromStandardInput counts these same four sources.
inline constexpr std::string_view OneUpdateInputText =
    "at most one of the key, the new key, the message and the secrets can come from standard input";
inline constexpr std::string_view NoNewKeyText =
    "no new key: give --new-key FILE, set CORVANE_NEW_KEY or run on a terminal";

// The option comes with its dashes, for example "--rekey".
inline std::string GoesWithUpdateText(std::string_view option)
{
    return std::string(option) + " goes with --update only";
}
inline std::string ChangedAndRemovedText(std::string_view name)
{
    return "the secret \"" + std::string(name) + "\" is both changed and removed";
}
// Shows what was given in full, so that a missing "=" or an empty side can be seen: --secret needs
// NAME=FILE, not "Db".
inline std::string SecretFormText(std::string_view option, std::string_view given)
{
    return std::string(option) + " needs NAME=FILE, not \"" + std::string(given) + "\"";
}
// The problem follows the quoted name directly, so it has to be worded as the rest of a sentence
// whose subject is the name.
inline std::string BadSecretNameText(std::string_view option, std::string_view name, std::string_view problem)
{
    return std::string(option) + ": the name \"" + std::string(name) + "\" " + std::string(problem);
}
// Shows both spellings, since they may differ in case, as "Db" and "DB" do.
inline std::string SameSecretNameText(std::string_view first, std::string_view second)
{
    return "the secrets \"" + std::string(first) + "\" and \"" + std::string(second) +
           "\" have one name in Pascal, which ignores letter case";
}
inline std::string TooManySecretsText(std::size_t most)
{
    return "a set holds at most " + std::to_string(most) + " secrets";
}
// The option comes already worded, so the results range from "-o (--output) given twice" to
// "--remove Db given twice".
inline std::string GivenTwiceText(std::string_view option)
{
    return std::string(option) + " given twice";
}
// An empty value shows as a pair of quotes with nothing between them, which still tells the user
// what was read.
inline std::string IterationCountText(std::string_view given)
{
    return "--iterations needs a whole number from 1 to 4294967295, not \"" + std::string(given) + "\"";
}
// Prints what it is handed. The callers cut off a value after "=" beforehand, so that a mistyped
// key option does not put the key on the screen.
inline std::string UnknownOptionText(std::string_view option)
{
    return "unknown option: " + std::string(option);
}
inline std::string UnexpectedArgumentText(std::string_view argument)
{
    return "unexpected argument: " + std::string(argument);
}
inline std::string TakesNoValueText(std::string_view option)
{
    return std::string(option) + " takes no value";
}
// A short option arrives through OptionName, as "-k (--key-file)", and a long one as the user
// typed it.
inline std::string NeedsValueText(std::string_view option)
{
    return std::string(option) + " needs a value";
}
inline std::string GoesWithSealedText(std::string_view option)
{
    return std::string(option) + " goes with --sealed";
}
// For an option that asks for a format whose placeholder the template does not hold; the caller
// supplies both names.
inline std::string NeedsPlaceholderText(std::string_view option, std::string_view placeholder)
{
    return std::string(option) + " needs a template with " + std::string(placeholder);
}

// --- Failures (exit status 1) ----------------------------------------------

inline constexpr std::string_view WrongKeyText = "Wrong key.";
inline constexpr std::string_view MessageEmptyText = "nothing to encrypt: the message is empty";
inline constexpr std::string_view KeyEmptyText = "nothing to encrypt: the key is empty";
inline std::string SecretEmptyText(std::string_view name)
{
    return "nothing to encrypt: the secret " + std::string(name) + " is empty";
}
inline std::string NotASetText(std::string_view file)
{
    return "\"" + std::string(file) + "\" holds no set of secrets: --name goes with a set";
}
// The names an unknown --name is answered with: a screenful at most, as
// names are up to 63 characters and a set may hold 1,000 of them.
inline constexpr std::size_t ListedSecretsMost = 20;
// names is the list already joined, and more is how many names it leaves out. For a set of 25 with
// 20 listed, more is 5 and the text ends in "and 5 more, which --open without --name lists"; with
// 0 nothing is added.
inline std::string UnknownSecretText(std::string_view name, std::string_view names, std::size_t more)
{
    return "the set holds no secret \"" + std::string(name) + "\"; it holds " + std::string(names) +
           (more == 0 ? "" : " and " + std::to_string(more) + " more, which --open without --name lists");
}
inline constexpr std::string_view OutOfMemoryText = "out of memory";
// An update opens the file with the old key first. A classic file would give some text under a
// wrong key as well, and that text would then be written back as the message.
inline std::string ClassicRefusedText(std::string_view file)
{
    return "\"" + std::string(file) +
           "\" is a classic file, which has no check that tells a wrong key: --update changes only sealed "
           "files; write it again with -o";
}
// Promises that nothing was changed, so it has to be raised before the file is replaced. The same
// holds for the other texts that end this way.
inline std::string NoSecretToRemoveText(std::string_view name)
{
    return "--remove: the set holds no secret \"" + std::string(name) + "\"; nothing was changed";
}
// The counterpart of UpdateNotAMessageText: the command line cannot show what the file holds, so
// these two are told once the file has been read.
inline std::string UpdateNotASetText(std::string_view file)
{
    return "\"" + std::string(file) +
           "\" holds a single message: --secret, --secret-bytes, --remove and --like change a set";
}
inline std::string UpdateNotAMessageText(std::string_view file)
{
    return "\"" + std::string(file) + "\" holds a set of secrets: -f and --binary change a single message";
}
inline constexpr std::string_view NoSecretLeftText = "a set keeps at least one secret; nothing was changed";
inline constexpr std::string_view NewKeyEmptyText = "nothing to encrypt under: the new key is empty";
inline constexpr std::string_view NewKeysDifferText = "the new keys typed differ; nothing was changed";
// Ends in a blank and no line break, so that the answer is typed on the same line.
inline constexpr std::string_view NewKeyPromptText = "New key: ";
inline constexpr std::string_view NewKeyAgainPromptText = "New key again: ";
// Asks for the secret by name, since one update may ask for several values in turn.
inline std::string ValuePromptText(std::string_view name)
{
    return "Value of " + std::string(name) + ": ";
}
inline std::string NoSetRecordText(std::string_view file)
{
    return "\"" + std::string(file) + "\" holds no record of a set of secrets";
}
// Holds true if the check is made on the new content before it takes the place of the file.
inline std::string ReadBackMismatchText(std::string_view file)
{
    return "the new content did not read back as written, so \"" + std::string(file) + "\" is left as it was";
}
// --like: the differences, one clause each, by position from 1.
inline std::string UnlikeText(std::string_view other, std::string_view differences)
{
    // differences is already joined from the clauses DifferenceText makes; this adds just the
    // sentence around them.
    return "the secrets are not like those of \"" + std::string(other) +
           "\" (names, kinds and order): " + std::string(differences) + "; nothing was written";
}
// The kind is part of the entry, so that two secrets of one name but of different kinds still read
// differently: "Db (text)" and "Db (bytes)".
inline std::string LayoutEntryText(std::string_view name, bool bytes)
{
    return std::string(name) + (bytes ? " (bytes)" : " (text)");
}
// An empty entry means that this list ends before the position. With ours empty at 3 the clause
// reads "3: nothing where it has Db (text)".
inline std::string DifferenceText(std::size_t position, std::string_view ours, std::string_view theirs)
{
    return std::to_string(position) + ": " + (ours.empty() ? std::string("nothing") : std::string(ours)) +
           " where it has " + (theirs.empty() ? std::string("nothing") : std::string(theirs));
}

// Why the reader refused a file, as told after its name.
inline std::string ReaderReasonText(const TFailure& failure)
{
    // Any byte but printable ASCII by its value, so that the message stays one line.
    const auto shown = [](std::uint8_t byte) {
        // Indexed by the upper and then the lower four bits of the byte: 0x0A gives digits 0 and A
        // and shows as "byte 0x0A".
        static constexpr char digits[] = "0123456789ABCDEF";
        // The lower limit leaves out the blank as well, which could hardly be seen between quotes,
        // so it shows as "byte 0x20"; 0x41 shows as "A" in quotes.
        return byte > 0x20 && byte < 0x7F ? "\"" + std::string(1, static_cast<char>(byte)) + "\""
                                          : std::string("byte 0x") + digits[byte >> 4] + digits[byte & 0x0F];
    };
    const std::string& name = failure.name;
    // Begins with its own comma, so a case adds it straight after its last word.
    const std::string line = ", line " + std::to_string(failure.line);
    // Already ends with the line number; a case that uses digits must not add line again.
    const std::string digits = " has more than " + std::to_string(failure.bound) + " digits" + line;
    // There is no default label, so a compiler that checks switches over an enum can point out a
    // reason added without a text. Until it has one, such a reason gives the empty string below.
    switch (failure.reader) {
    case TReaderReason::None:
        break;
    case TReaderReason::NoConstant:
        return "no constant " + name;
    case TReaderReason::NumberCount:
        // count is what the file holds and bound is what the constant must hold.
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
        // Here bound is a number of digits and not a value; it reaches the text through digits.
        return "the lower bound of " + name + digits;
    case TReaderReason::LowerBoundNotNumber:
        return "the lower bound of " + name + " is not a number" + line;
    case TReaderReason::BoundTooLong:
        return "the bound of " + name + digits;
    case TReaderReason::BoundNotNumber:
        return "the bound of " + name + " is not a number" + line;
    case TReaderReason::NumberTooLong:
        // Says the limit in its own words because the number, not the constant, is the subject, so
        // digits does not fit.
        return "a number of more than " + std::to_string(failure.bound) + " digits in " + name + line;
    case TReaderReason::NumberOver255:
        return "a number over 255 in " + name + line;
    case TReaderReason::CutShort:
        return "the constant " + name + " is cut short";
    case TReaderReason::LaterVersion:
        // Worded to follow the colon after the file name, with "its" pointing back to the file.
        return "its sealed header is of a later version";
    }
    // TReaderReason::None ends here, and a caller that joins this to a file name would then print
    // a line that stops after the colon.
    return {};
}

// The failures the generator leaves to the front end to word.
inline std::string FailureText(const TFailure& failure)
{
    // Built before the kind is known. A kind whose text uses it relies on the thrower having
    // filled in failure.file; otherwise the user sees empty quotes.
    const std::string file = "\"" + failure.file + "\"";
    // For the three kinds that use this, count carries the number of a code page, and 0 stands for
    // the locale's encoding: 1252 gives "code page 1252 cannot hold." For other kinds count means
    // something else, and this text goes unused. It starts with a blank, to follow the noun
    // directly.
    const std::string cannotHold =
        " holds characters that " +
        (failure.count == 0 ? std::string("the locale's encoding") : "code page " + std::to_string(failure.count)) +
        " cannot hold.";
    // What count and bound mean depends on the kind: iterations in one case, a size for SizeText
    // or a number of secrets in others. Whoever throws a kind must fill in the fields its text
    // reads.
    switch (failure.kind) {
    // Such a failure has its text in the error itself, which ErrorText returns without coming
    // here.
    case TFailureKind::Worded:
        break;
    case TFailureKind::TextNotUtf8:
        return "The message is not valid UTF-8 text; to seal bytes as they are, give them with --binary";
    case TFailureKind::SecretNotUtf8:
        return "The secret \"" + failure.name +
               "\" is not valid UTF-8 text; to seal bytes as they are, give it with --secret-bytes";
    case TFailureKind::IterationsOverBound:
        // count is what the file asks for and bound the most --open tries.
        return file + " cannot be opened: its sealed header asks for " + std::to_string(failure.count) +
               " iterations; --open stops at " + std::to_string(failure.bound);
    case TFailureKind::WrittenTooLarge:
        // Differs from UpdatedTooLarge in its last clause: here the message is what made the file
        // too large, while an update may have grown it in other ways.
        return "Cannot create file " + file + ". It would be larger than " + SizeText(failure.bound) +
               ", the most --open reads back; the message is too long to be sealed";
    case TFailureKind::UpdatedTooLarge:
        return "Cannot create file " + file + ". It would be larger than " + SizeText(failure.bound) +
               ", the most --open reads back";
    case TFailureKind::CannotOpen:
        // The reason ends the line as it stands; no full stop is added after it.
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
        // name is the secret at which the sum passed the bound, so the user can see how far the
        // set still fits. SecretTooLarge is about one secret alone.
        return "The secrets up to \"" + failure.name + "\" are larger than " + SizeText(failure.bound) +
               " together; their generated file could not be read back";
    case TFailureKind::KeyTooLong:
        return "The key is longer than " + SizeText(failure.bound) + "; a key is a single line of text";
    case TFailureKind::KeyNotUtf8:
        return "The key is not valid UTF-8 text";
    case TFailureKind::KeyEmpty:
        return "The key is empty";
    case TFailureKind::SecretsOverCount:
        // bound is a plain count here and so does not go through SizeText.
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
        // Here the name of the file is at fault and not its content, so the text opens like the
        // other failures to create a file.
        return "Cannot create file " + file + ". The file name" + cannotHold;
    case TFailureKind::TemplateHoldsTwo:
        // name and other are the two placeholders found; a template can be filled for one format.
        return "The template " + file + " holds both " + failure.name + " and " + failure.other +
               "; it can take only one of them";
    case TFailureKind::TemplateRepeats:
        // holds is used as a noun twice, here with "'s" added and below as the subject of "needs
        // it", so it has to read well in both.
        return "The template " + file + " holds " + failure.name + " more than once; " + failure.holds +
               "'s constants can be declared only once";
    case TFailureKind::TemplateLacks:
        return "The template " + file + " has no " + failure.name + "; " + failure.holds + " needs it";
    case TFailureKind::NotOurs:
        // NotOurs and Unopenable share the reasons of the reader and differ in the verdict before
        // the colon: the first denies that the file is one of Corvane's, the second just says that
        // it cannot be opened.
        return file + " is not a file Corvane wrote: " + ReaderReasonText(failure);
    case TFailureKind::Unopenable:
        return file + " cannot be opened: " + ReaderReasonText(failure);
    case TFailureKind::KeyHasLineBreak:
        return "The key has more than one line; give it as a single line";
    }
    // Reached for Worded and for a kind that has no case above.
    return {};
}
// The way from a caught error to its line of text: a worded error brings its own, and the others
// are put into words from their fields. Asking FailureText for a worded one would give an empty
// line.
inline std::string ErrorText(const TCorvaneError& error)
{
    return error.Failure().kind == TFailureKind::Worded ? std::string(error.what()) : FailureText(error.Failure());
}

// --- Warnings: the run still succeeds --------------------------------------

inline constexpr std::string_view WarningPrefix = "warning: ";
// Like the other warnings this comes without WarningPrefix, which is a separate constant for the
// code that prints it.
inline std::string TemplateEmptyText(std::string_view file)
{
    return "the template is empty, so " + std::string(file) + " is empty";
}
// Nothing is encrypted into such a file, yet it is still written, so the user has to be told that
// the message is missing from it.
inline std::string NoDeclarationPlaceholderText(std::string_view placeholder, std::string_view file)
{
    return "the template has no " + std::string(placeholder) + ", so the message is not in " + std::string(file);
}
// The name becomes the program or unit name and comes from the base name of the output, so a
// different -o cures this and the warnings about names below.
inline std::string NotAnIdentifierText(std::string_view name, std::string_view file)
{
    return "the name \"" + std::string(name) + "\" is not a Pascal identifier, so " + std::string(file) +
           " will not compile";
}
inline std::string ReservedWordText(std::string_view name, std::string_view file)
{
    return "the name \"" + std::string(name) + "\" is a reserved word in Pascal, so " + std::string(file) +
           " will not compile";
}
// identifier is what the template uses from another unit; the new program or unit name would be
// found in its place.
inline std::string HidesUsedIdentifierText(std::string_view name, std::string_view identifier, std::string_view file)
{
    return "the name \"" + std::string(name) + "\" hides " + std::string(identifier) +
           ", which the template takes from another unit, so " + std::string(file) + " will not compile";
}
// Unlike the warning above, the written unit itself is not what fails here: the trouble shows in a
// program that uses it and calls the hidden identifier.
inline std::string HidesInterfaceIdentifierText(std::string_view name, std::string_view identifier,
                                                std::string_view file)
{
    return "the name \"" + std::string(name) + "\" hides " + std::string(identifier) +
           ", which the unit declares, so a program that uses " + std::string(file) + " and calls it will not compile";
}
// pattern is the piece of the template before it is filled in and made is what it turns into with
// this name; made is what clashes, although the name alone may be free.
inline std::string MakesTakenIdentifierText(std::string_view name, std::string_view pattern, std::string_view made,
                                            std::string_view file)
{
    return "the name \"" + std::string(name) + "\" turns the template's " + std::string(pattern) + " into " +
           std::string(made) + ", a name already taken, so " + std::string(file) + " will not compile";
}
inline std::string CompilerUnitText(std::string_view name, std::string_view file)
{
    return "the name \"" + std::string(name) + "\" is that of a unit Free Pascal loads by itself, so " +
           std::string(file) + " will not compile";
}
// Both numbers are shown, so that the user can pick a count within the bound. It is a warning
// because the limit belongs to --open and not to the generated program.
inline std::string MoreIterationsThanOpenTriesText(std::uint32_t iterations, std::uint32_t openBound)
{
    return std::to_string(iterations) + " iterations are more than --open tries (" + std::to_string(openBound) +
           "); the program still opens it, slowly";
}
// The default is passed in by the caller, so this text follows the constant, unlike the number
// typed into CliUsage.
inline std::string CheapIterationsText(std::uint32_t iterations, std::uint32_t defaultIterations)
{
    return std::to_string(iterations) + " iterations make a guessed key cheap to try; " +
           std::to_string(defaultIterations) + " is the default";
}

// --- For the tests: which AES engine ran (CORVANE_AES_REPORT) --------------

inline std::string EngineReportText(bool aesInstructions)
{
    // true stands for the AES-NI engine and false for the portable one. A test that compares this
    // line depends on its exact words.
    return std::string("AES engine: ") + (aesInstructions ? "AES-NI" : "portable");
}

} // namespace corvane::cli
