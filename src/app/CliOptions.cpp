// SPDX-License-Identifier: MIT
#include "CliOptions.h"

#include "Paths.h"

#include <getopt.h>

#include <cstdint>
#include <string_view>

namespace corvane {

const char* const CliUsage =
    "Usage: corvane-cli --declaration [--sealed] (-m TEXT | -f FILE) [-k FILE]\n"
    "       corvane-cli -o OUTPUT [-t TEMPLATE | --unit] [--sealed]\n"
    "                   (-m TEXT | -f FILE) [-k FILE]\n"
    "       corvane-cli --open FILE.pas [-k FILE]\n"
    "       corvane-cli --help | --version\n"
    "\n"
    "Encrypts a message with AES-256-CBC under the SHA-256 digest of a key and\n"
    "writes it as a Pascal typed constant. The sealed format (--sealed, or a\n"
    "template holding $MENSAJESELLADO$) derives its keys with PBKDF2 and a\n"
    "random salt, and adds a tag that tells a wrong key.\n"
    "\n"
    "      --declaration        print the declaration on standard output\n"
    "  -o, --output=OUTPUT      fill the template and write OUTPUT with its\n"
    "                           extension changed to .pas; its base name becomes\n"
    "                           the program or unit name\n"
    "  -t, --template=TEMPLATE  the template (default: corvane.dat beside\n"
    "                           corvane-cli)\n"
    "      --unit               write a unit with DecryptMessage(Key) instead of\n"
    "                           a program (the template corvane-unit.dat beside\n"
    "                           corvane-cli)\n"
    "  -m, --message=TEXT       the message is TEXT (visible to other local users)\n"
    "  -f, --message-file=FILE  the message is the content of FILE; - is standard\n"
    "                           input\n"
    "  -k, --key-file=FILE      the key is the content of FILE; - is standard input\n"
    "      --sealed             the sealed format (the template corvane-sealed.dat,\n"
    "                           or corvane-sealed-unit.dat with --unit); any\n"
    "                           character, in UTF-8\n"
    "      --binary             seal the message file's bytes exactly as they are\n"
    "      --iterations=N       PBKDF2 iterations of a sealed message, 1 to\n"
    "                           4294967295 (default 600000)\n"
    "      --open=FILE          print the message a generated file holds under the\n"
    "                           key; a sealed file says \"Wrong key.\" and exits 1\n"
    "                           for a wrong key, a classic one prints whatever the\n"
    "                           key gives, as it has no check\n"
    "  -h, --help               print this help and exit\n"
    "      --version            print the version and exit\n"
    "\n"
    "Without -k the key comes from the environment variable CORVANE_KEY, or is\n"
    "asked for on the terminal. Leading and trailing blanks and control\n"
    "characters of the message and the key do not count. More in corvane-cli(1).\n";

namespace {

// The values getopt_long gives the options without a short name.
enum : int { OptDeclaration = 256, OptUnit, OptVersion, OptSealed, OptBinary, OptIterations, OptOpen };

// getopt_long hands back 1 for an argument that is no option: the options
// are taken in order, so one given after a stray argument is still seen.
constexpr int NotAnOption = 1;

const option LongOptions[] = {
    {"declaration", no_argument, nullptr, OptDeclaration}, {"output", required_argument, nullptr, 'o'},
    {"template", required_argument, nullptr, 't'},         {"unit", no_argument, nullptr, OptUnit},
    {"message", required_argument, nullptr, 'm'},          {"message-file", required_argument, nullptr, 'f'},
    {"key-file", required_argument, nullptr, 'k'},         {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OptVersion},         {"sealed", no_argument, nullptr, OptSealed},
    {"binary", no_argument, nullptr, OptBinary},           {"iterations", required_argument, nullptr, OptIterations},
    {"open", required_argument, nullptr, OptOpen},         {nullptr, 0, nullptr, 0},
};
// "-": arguments in order; ":": no messages of getopt's own, ':' for a
// missing value.
constexpr const char* ShortOptions = "-:o:t:m:f:k:h";

// The option as a user names it in a message.
std::string OptionName(int value)
{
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
    return std::string(argument.substr(0, argument.find('=')));
}

void SetOnce(std::optional<std::string>& option, int value, const char* text)
{
    if (option) {
        throw TUsageError(OptionName(value) + " given twice");
    }
    option = std::string(text);
}

// 1 to 4294967295 in decimal digits, nothing else.
std::uint32_t IterationCount(std::string_view text)
{
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > 0xFFFFFFFFu) {
            value = 0;
            break;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (text.empty() || value == 0 || value > 0xFFFFFFFFu) {
        throw TUsageError("--iterations needs a whole number from 1 to 4294967295, not \"" + std::string(text) + "\"");
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

TCliOptions ParseCliOptions(const std::vector<std::string>& arguments)
{
    // getopt_long wants a writable argv of its own.
    std::vector<std::string> copies;
    copies.reserve(arguments.size() + 1);
    copies.emplace_back("corvane-cli");
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    TCliOptions options;
    bool declaration = false;
    opterr = 0;
    optind = 0; // starts afresh
    for (;;) {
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
            throw TUsageError("unknown option: " + WithoutValue(given));
        }
        switch (found) {
        case 'h':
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
            if (options.iterations) {
                throw TUsageError("--iterations given twice");
            }
            options.iterations = IterationCount(optarg);
            break;
        case OptOpen:
            SetOnce(options.openFile, found, optarg);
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
            throw TUsageError("unexpected argument: " + std::string(optarg));
        default: {
            // ':' for a missing value, '?' for an unknown option or an
            // abbreviation of more than one long option.
            const std::string_view given = argv[previous];
            if (given.starts_with("--") && given.find('=') != std::string_view::npos && optopt != 0) {
                throw TUsageError(WithoutValue(given) + " takes no value");
            }
            if (found == ':') {
                throw TUsageError((given.starts_with("--") ? WithoutValue(given) : OptionName(optopt)) +
                                  " needs a value");
            }
            if (optopt != 0 && !given.starts_with("--")) {
                throw TUsageError("unknown option: -" + std::string(1, static_cast<char>(optopt)));
            }
            throw TUsageError("unknown option: " + WithoutValue(given));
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
        throw TUsageError("unexpected argument: " + std::string(argv[optind]));
    }

    if (options.openFile) {
        if (declaration || options.output || options.templateFile || options.unit || options.messageText ||
            options.messageFile || options.sealed || options.binary || options.iterations) {
            throw TUsageError("--open takes only -k");
        }
        options.mode = TCliOptions::TMode::Open;
        return options;
    }
    if (declaration == options.output.has_value()) {
        throw TUsageError(declaration ? "--declaration and -o exclude each other" : "give --declaration or -o OUTPUT");
    }
    if (declaration && (options.templateFile || options.unit)) {
        throw TUsageError(options.unit ? "--unit goes with -o only" : "-t goes with -o only");
    }
    if (options.unit && options.templateFile) {
        throw TUsageError("-t and --unit exclude each other");
    }
    // A folder would give a file named ".pas" (or "..pas") in it.
    if (options.output) {
        const std::string_view name = platform::ExtractFileName(*options.output);
        if (name.empty() || name == "." || name == "..") {
            throw TUsageError("-o needs a file name, not a folder");
        }
    }
    if (options.messageText.has_value() == options.messageFile.has_value()) {
        throw TUsageError(options.messageText ? "-m and -f exclude each other" : "give the message with -m or -f");
    }
    if (options.binary && !options.messageFile) {
        throw TUsageError("--binary seals a file's bytes: give the message with -f");
    }
    if (declaration && (options.binary || options.iterations) && !options.sealed) {
        throw TUsageError(std::string(options.binary ? "--binary" : "--iterations") + " goes with --sealed");
    }
    if (options.messageFile == "-" && options.keyFile == "-") {
        throw TUsageError("the message and the key cannot both come from standard input");
    }
    options.mode = declaration ? TCliOptions::TMode::Declaration : TCliOptions::TMode::Source;
    return options;
}

} // namespace corvane
