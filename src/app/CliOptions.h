// SPDX-License-Identifier: MIT
// The command line of corvane-cli: GNU-style options, parsed by getopt_long.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {

// A command line that does not fit the usage; what() says what is wrong, in
// one line.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCliOptions {
    enum class TMode { Help, Version, Declaration, Source, Open, Update };
    TMode mode = TMode::Help;
    bool unit = false;                       // --unit: the unit template
    std::optional<std::string> messageText;  // -m, --message
    std::optional<std::string> messageFile;  // -f, --message-file; "-" for standard input
    std::optional<std::string> keyFile;      // -k, --key-file; "-" for standard input
    std::optional<std::string> output;       // -o, --output
    std::optional<std::string> templateFile; // -t, --template
    bool sealed = false;                     // --sealed: the sealed format
    bool binary = false;                     // --binary: a sealed message file's bytes as they are
    std::optional<std::uint32_t> iterations; // --iterations: PBKDF2 iterations
    std::optional<std::string> openFile;     // --open: a generated file to read back
    std::optional<std::string> secretName;   // --name: the one secret of a set --open prints
    struct TSecret {
        std::string name;
        bool bytes = false; // --secret-bytes; --secret is a text
        std::string file;   // "-" for standard input
    };
    std::vector<TSecret> secrets;          // --secret, --secret-bytes NAME=FILE, in order
    std::optional<std::string> updateFile; // --update: a sealed file changed in place
    std::vector<std::string> removals;     // --remove NAME, in order
    bool rekey = false;                    // --rekey: a new key
    std::optional<std::string> newKeyFile; // --new-key; "-" for standard input
    std::optional<std::string> likeFile;   // --like: the file whose record the result must match
};

// Takes the arguments after the program name, as UTF-8 or the system's
// encoding, whichever the caller has; throws TUsageError.
TCliOptions ParseCliOptions(const std::vector<std::string>& arguments);

} // namespace corvane
