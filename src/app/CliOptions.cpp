// SPDX-License-Identifier: MIT
#include "CliOptions.h"

#include "TextRules.h"

#include <string_view>

namespace corvane {

const char* const CliUsage =
    "Usage: corvane-cli --declaration (-m TEXT | -f FILE) [-k FILE]\n"
    "       corvane-cli -o OUTPUT [-t TEMPLATE | --unit] (-m TEXT | -f FILE) [-k FILE]\n"
    "       corvane-cli --help | --version\n"
    "\n"
    "Encrypts a message with AES-256-CBC under the SHA-256 digest of a key and\n"
    "writes it as a Pascal typed constant.\n"
    "\n"
    "  --declaration  print the declaration on standard output\n"
    "  -o OUTPUT      fill the template and write OUTPUT with its extension\n"
    "                 changed to .pas; its base name becomes the program or\n"
    "                 unit name\n"
    "  -t TEMPLATE    the template (default: corvane.dat beside corvane-cli)\n"
    "  --unit         write a unit with DecryptMessage(Key) instead of a program\n"
    "                 (the template corvane-unit.dat beside corvane-cli)\n"
    "  -m TEXT        the message is TEXT (visible to other local users)\n"
    "  -f FILE        the message is the content of FILE; - is standard input\n"
    "  -k FILE        the key is the content of FILE; - is standard input\n"
    "\n"
    "Without -k the key comes from the environment variable CORVANE_KEY, or is\n"
    "asked for on the terminal. Leading and trailing blanks and control\n"
    "characters of the message and the key do not count. More in corvane-cli(1).\n";

namespace {

void SetOnce(std::optional<std::string>& option, std::string_view name, std::string_view value)
{
    if (option) {
        throw TUsageError(std::string(name) + " given twice");
    }
    option = std::string(value);
}

} // namespace

TCliOptions ParseCliOptions(std::span<const char* const> arguments)
{
    TCliOptions options;
    bool declaration = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            return TCliOptions{};
        }
        if (argument == "--version") {
            TCliOptions version;
            version.mode = TCliOptions::TMode::Version;
            return version;
        }
        if (argument == "--unit") {
            options.unit = true;
            continue;
        }
        if (argument == "--declaration") {
            declaration = true;
            continue;
        }
        std::optional<std::string>* target = nullptr;
        if (argument == "-m") {
            target = &options.messageText;
        } else if (argument == "-f") {
            target = &options.messageFile;
        } else if (argument == "-k") {
            target = &options.keyFile;
        } else if (argument == "-o") {
            target = &options.output;
        } else if (argument == "-t") {
            target = &options.templateFile;
        } else {
            throw TUsageError("unknown argument: " + std::string(argument));
        }
        if (i + 1 == arguments.size()) {
            throw TUsageError(std::string(argument) + " needs a value");
        }
        SetOnce(*target, argument, arguments[++i]);
    }

    if (declaration == options.output.has_value()) {
        throw TUsageError(declaration ? "--declaration and -o exclude each other"
                                      : "give --declaration or -o OUTPUT");
    }
    if (declaration && (options.templateFile || options.unit)) {
        throw TUsageError(options.unit ? "--unit goes with -o only" : "-t goes with -o only");
    }
    if (options.unit && options.templateFile) {
        throw TUsageError("-t and --unit exclude each other");
    }
    // A folder alone would give a file named ".pas" inside it.
    if (options.output && ExtractFileName(*options.output).empty()) {
        throw TUsageError("-o needs a file name, not a folder");
    }
    if (options.messageText.has_value() == options.messageFile.has_value()) {
        throw TUsageError(options.messageText ? "-m and -f exclude each other" : "give the message with -m or -f");
    }
    if (options.messageFile == "-" && options.keyFile == "-") {
        throw TUsageError("the message and the key cannot both come from standard input");
    }
    options.mode = declaration ? TCliOptions::TMode::Declaration : TCliOptions::TMode::Source;
    return options;
}

} // namespace corvane
