// SPDX-License-Identifier: MIT
#include "CliOptions.h"

#include "CliTexts.h"
#include "SecretSet.h"
#include "TextRules.h"

#include "Paths.h"

#include <getopt.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace corvane {

namespace {

// The values getopt_long gives the options without a short name.
enum : int {
    // Starts above every one-byte character, so no value here can equal a short option's letter;
    // OptionName relies on the same border at 256.
    OptDeclaration = 256,
    OptUnit,
    OptVersion,
    OptSealed,
    OptBinary,
    OptIterations,
    OptOpen,
    OptSecret,
    OptSecretBytes,
    OptName
};

// getopt_long hands back 1 for an argument that is no option: the options
// are taken in order, so one given after a stray argument is still seen.
constexpr int NotAnOption = 1;

// An option with a short form carries its letter as value, so both spellings reach one case in
// ParseCliOptions. The null flag makes getopt_long return that value, and the all-zero last entry
// ends the table.
const option LongOptions[] = {
    {"declaration", no_argument, nullptr, OptDeclaration},
    {"output", required_argument, nullptr, 'o'},
    {"template", required_argument, nullptr, 't'},
    {"unit", no_argument, nullptr, OptUnit},
    {"message", required_argument, nullptr, 'm'},
    {"message-file", required_argument, nullptr, 'f'},
    {"key-file", required_argument, nullptr, 'k'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OptVersion},
    {"sealed", no_argument, nullptr, OptSealed},
    {"binary", no_argument, nullptr, OptBinary},
    {"iterations", required_argument, nullptr, OptIterations},
    {"open", required_argument, nullptr, OptOpen},
    {"secret", required_argument, nullptr, OptSecret},
    {"secret-bytes", required_argument, nullptr, OptSecretBytes},
    {"name", required_argument, nullptr, OptName},
    {nullptr, 0, nullptr, 0},
};
// "-": arguments in order; ":": no messages of getopt's own, ':' for a
// missing value.
constexpr const char* ShortOptions = "-:o:t:m:f:k:h";

// The option as a user names it in a message.
std::string OptionName(int value)
{
    // Looks the value up in the table getopt_long uses, so messages follow it: 'o' gives "-o
    // (--output)", while OptOpen, having no letter, gives "--open".
    for (const option& entry : LongOptions) {
        if (entry.name != nullptr && entry.val == value) {
            return value < 256 ? "-" + std::string(1, static_cast<char>(value)) + " (--" + entry.name + ")"
                               : "--" + std::string(entry.name);
        }
    }
    return "-" + std::string(1, static_cast<char>(value));
}

// An argument that is not a known option, without what follows "=": a
// mistyped key option must not show the key.
std::string WithoutValue(std::string_view argument)
{
    // Without a "=" find returns npos, and substr then keeps the whole argument.
    return std::string(argument.substr(0, argument.find('=')));
}

// Refuses a repeated option instead of letting the last one win. The test is on presence, not
// content, so an empty first value also counts as given.
void SetOnce(std::optional<std::string>& option, int value, const char* text)
{
    if (option) {
        throw TUsageError(cli::GivenTwiceText(OptionName(value)));
    }
    option = std::string(text);
}

// NAME=FILE: a name a Pascal unit can declare, unique ignoring case, and a
// file.
TCliOptions::TSecret Secret(int value, std::string_view text, const std::vector<TCliOptions::TSecret>& earlier)
{
    // Only the first "=" splits, so a file name may hold more of them: "Token=a=b.txt" is the name
    // "Token" and the file "a=b.txt". An empty name or an empty file is refused.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size()) {
        throw TUsageError(cli::SecretFormText(OptionName(value), text));
    }
    TCliOptions::TSecret secret{std::string(text.substr(0, equals)), value == OptSecretBytes,
                                std::string(text.substr(equals + 1))};
    if (const std::optional<std::string> problem = SecretNameProblem(secret.name)) {
        throw TUsageError(cli::BadSecretNameText(OptionName(value), secret.name, *problem));
    }
    // Two names differing only in case would declare the same identifier twice in the Pascal unit.
    for (const TCliOptions::TSecret& other : earlier) {
        if (EqualIgnoringCase(other.name, secret.name)) {
            throw TUsageError(cli::SameSecretNameText(other.name, secret.name));
        }
    }
    // The caller appends the result after this returns, so a list already at MaxSecrets has no
    // room for one more.
    if (earlier.size() == MaxSecrets) {
        throw TUsageError(cli::TooManySecretsText(MaxSecrets));
    }
    return secret;
}

// 1 to 4294967295 in decimal digits, nothing else.
std::uint32_t IterationCount(std::string_view text)
{
    // The sum is 64 bits wide, so it can pass the 32-bit limit without wrapping and be compared
    // with it. Zero doubles as the mark for bad input, as it is out of range anyway.
    std::uint64_t value = 0;
    for (const char c : text) {
        // The limit is tested before each further digit, so the value never exceeds ten times
        // 4294967295 plus 9, however long the text is.
        if (c < '0' || c > '9' || value > 0xFFFFFFFFu) {
            value = 0;
            break;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // Catches what the loop lets through: "4294967296" passes the limit only with its last digit,
    // and an empty text never enters the loop. Leading zeros are accepted, so "007" is 7.
    if (text.empty() || value == 0 || value > 0xFFFFFFFFu) {
        throw TUsageError(cli::IterationCountText(text));
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

// Works in two steps: the loop collects options and rejects malformed ones, then the checks below
// it decide the mode and refuse combinations that do not fit. getopt_long keeps its position in
// global variables, so two threads must not be in here at once.
TCliOptions ParseCliOptions(const std::vector<std::string>& arguments)
{
    // getopt_long wants a writable argv of its own.
    std::vector<std::string> copies;
    copies.reserve(arguments.size() + 1);
    copies.emplace_back("corvane-cli");
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of copies, which must not grow or change from here on.
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    // An argv ends with a null pointer that argc does not count.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    TCliOptions options;
    bool declaration = false;
    opterr = 0;
    optind = 0; // starts afresh
    for (;;) {
        // Remembers which argument is about to be read, because getopt_long moves optind past it,
        // and past a value standing apart, before returning. While optind is still 0, that
        // argument is number 1, after the program name.
        const int previous = optind == 0 ? 1 : optind;
        int index = -1;
        const int found = getopt_long(argc, argv.data(), ShortOptions, LongOptions, &index);
        if (found == -1) {
            break;
        }
        // getopt_long would take "--key" for "--key-file": a user who meant
        // the key itself must not have its text read as a file name and
        // shown in the error.
        if (const std::string_view given = argv[previous];
            index >= 0 && given.starts_with("--") && WithoutValue(given.substr(2)) != LongOptions[index].name) {
            // For "--key=abc" the index points at "key-file", the names differ, and the message
            // shows just "--key".
            throw TUsageError(cli::UnknownOptionText(WithoutValue(given)));
        }
        switch (found) {
        case 'h':
            // Returns fresh options, whose mode is Help, so what was read before is dropped and no
            // combination check runs. A mistake earlier on the line has already thrown by then.
            return TCliOptions{};
        case OptVersion: {
            TCliOptions version;
            version.mode = TCliOptions::TMode::Version;
            return version;
        }
        case OptDeclaration:
            declaration = true;
            break;
        case OptUnit:
            options.unit = true;
            break;
        case OptSealed:
            options.sealed = true;
            break;
        case OptBinary:
            options.binary = true;
            break;
        case OptIterations:
            // Held as a number, so SetOnce cannot serve it; the repeat is reported before the
            // second value is even looked at.
            if (options.iterations) {
                throw TUsageError(cli::GivenTwiceText("--iterations"));
            }
            options.iterations = IterationCount(optarg);
            break;
        case OptOpen:
            SetOnce(options.openFile, found, optarg);
            break;
        case OptSecret:
        case OptSecretBytes:
            // Secret gets the list as it stands before this one joins it, to compare names and
            // count.
            options.secrets.push_back(Secret(found, optarg, options.secrets));
            break;
        case OptName:
            SetOnce(options.secretName, found, optarg);
            break;
        case 'm':
            SetOnce(options.messageText, found, optarg);
            break;
        case 'f':
            SetOnce(options.messageFile, found, optarg);
            break;
        case 'k':
            SetOnce(options.keyFile, found, optarg);
            break;
        case 'o':
            SetOnce(options.output, found, optarg);
            break;
        case 't':
            SetOnce(options.templateFile, found, optarg);
            break;
        case NotAnOption:
#ifdef _WIN32
            // As the system's own tools take it.
            if (std::string_view(optarg) == "/?") {
                return TCliOptions{};
            }
#endif
            throw TUsageError(cli::UnexpectedArgumentText(optarg));
        default: {
            // ':' for a missing value, '?' for an unknown option or an
            // abbreviation of more than one long option.
            const std::string_view given = argv[previous];
            // getopt_long sets optopt to the option's value when a known long option gets an
            // unwanted value, and to 0 when the name is unknown. So "--unit=x" ends here, and
            // "--bogus=x" goes on to the unknown option below.
            if (given.starts_with("--") && given.find('=') != std::string_view::npos && optopt != 0) {
                throw TUsageError(cli::TakesNoValueText(WithoutValue(given)));
            }
            // A long option is named as it was typed, a short one through OptionName, as in "-k
            // (--key-file) needs a value".
            if (found == ':') {
                throw TUsageError(
                    cli::NeedsValueText(given.starts_with("--") ? WithoutValue(given) : OptionName(optopt)));
            }
            // Shows the one letter that failed and not the rest of the argument, so "-xabc" is
            // reported as "-x".
            if (optopt != 0 && !given.starts_with("--")) {
                throw TUsageError(cli::UnknownOptionText("-" + std::string(1, static_cast<char>(optopt))));
            }
            throw TUsageError(cli::UnknownOptionText(WithoutValue(given)));
        }
        }
    }
    // Whatever follows "--" is no option either.
    if (optind < argc) {
#ifdef _WIN32
        if (std::string_view(argv[optind]) == "/?") {
            return TCliOptions{};
        }
#endif
        throw TUsageError(cli::UnexpectedArgumentText(argv[optind]));
    }

    // Reading back writes nothing, so this returns before the rules for output and message. Only
    // the key file and the secret's name may stand beside it; a new option has to join this list
    // to be refused.
    if (options.openFile) {
        if (declaration || options.output || options.templateFile || options.unit || options.messageText ||
            options.messageFile || options.sealed || options.binary || options.iterations || !options.secrets.empty()) {
            throw TUsageError(std::string(cli::OpenTakesOnlyKeyText));
        }
        options.mode = TCliOptions::TMode::Open;
        return options;
    }
    // The --open case has returned by now, so a name here has no set to pick from.
    if (options.secretName) {
        throw TUsageError(std::string(cli::NameGoesWithOpenText));
    }
    // A set has rules of its own and returns before the single-message checks, which would demand
    // -m or -f and forbid --unit together with -t.
    if (!options.secrets.empty()) {
        if (declaration || options.messageText || options.messageFile || options.binary) {
            throw TUsageError(std::string(cli::SecretExcludesText));
        }
        if (!options.output) {
            throw TUsageError(std::string(cli::NoOutputText));
        }
        const auto fromStandardInput = [](const TCliOptions::TSecret& secret) { return secret.file == "-"; };
        const auto piped = std::count_if(options.secrets.begin(), options.secrets.end(), fromStandardInput);
        // Standard input can be read through only once, so two secrets from "-", or one beside a
        // key from "-", would compete for it. An absent key file compares unequal to "-".
        if (piped > 1 || (piped == 1 && options.keyFile == "-")) {
            throw TUsageError(std::string(cli::OneFromStandardInputText));
        }
        // A set is always a unit: --unit may be said, and a template given.
        options.mode = TCliOptions::TMode::Source;
        return options;
    }
    // Exactly one of the two must be given. Equal values mean both or neither, and declaration
    // then tells which message fits.
    if (declaration == options.output.has_value()) {
        throw TUsageError(std::string(declaration ? cli::DeclarationAndOutputText : cli::NoOutputText));
    }
    if (declaration && (options.templateFile || options.unit)) {
        throw TUsageError(std::string(options.unit ? cli::UnitWithOutputOnlyText : cli::TemplateWithOutputOnlyText));
    }
    if (options.unit && options.templateFile) {
        throw TUsageError(std::string(cli::TemplateAndUnitText));
    }
    // A folder would give a file named ".pas" (or "..pas") in it.
    if (options.output) {
        const std::string_view name = platform::ExtractFileName(*options.output);
        if (name.empty() || name == "." || name == "..") {
            throw TUsageError(std::string(cli::OutputIsFolderText));
        }
    }
    // The same test for the message's two sources: both present or both absent is an error.
    if (options.messageText.has_value() == options.messageFile.has_value()) {
        throw TUsageError(std::string(options.messageText ? cli::MessageTwiceText : cli::NoMessageText));
    }
    if (options.binary && !options.messageFile) {
        throw TUsageError(std::string(cli::BinaryNeedsFileText));
    }
    // Confined to --declaration, since with -o the template can also choose the sealed format, and
    // this function does not read the template.
    if (declaration && (options.binary || options.iterations) && !options.sealed) {
        throw TUsageError(cli::GoesWithSealedText(options.binary ? "--binary" : "--iterations"));
    }
    if (options.messageFile == "-" && options.keyFile == "-") {
        throw TUsageError(std::string(cli::BothFromStandardInputText));
    }
    // The checks above leave Source with an output and Declaration without one, and both with
    // exactly one message source.
    options.mode = declaration ? TCliOptions::TMode::Declaration : TCliOptions::TMode::Source;
    return options;
}

} // namespace corvane
