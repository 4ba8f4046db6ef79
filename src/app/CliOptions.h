// SPDX-License-Identifier: MIT
// The command line of corvane-cli.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace corvane {

extern const char* const CliUsage;

// A command line that does not fit the usage; what() says what is wrong.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCliOptions {
    enum class TMode { Help, Version, Declaration, Source };
    TMode mode = TMode::Help;
    bool unit = false;                       // --unit: the unit template
    std::optional<std::string> messageText;  // -m
    std::optional<std::string> messageFile;  // -f, "-" for standard input
    std::optional<std::string> keyFile;      // -k, "-" for standard input
    std::optional<std::string> output;       // -o
    std::optional<std::string> templateFile; // -t
};

// Takes the arguments after the program name; throws TUsageError.
TCliOptions ParseCliOptions(std::span<const char* const> arguments);

} // namespace corvane
