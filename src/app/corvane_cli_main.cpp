// corvane-cli: the encrypt command for build scripts.
#include "CliOptions.h"

#include "CorvaneError.h"
#include "EncryptCommand.h"
#include "FileAccess.h"
#include "GeneratedSource.h"
#include "TextRules.h"

#include "Console.h"
#include "ExecutablePath.h"
#include "Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

namespace {

using namespace corvane;

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// A failure that ends the run with its message and exit status 1.
struct TCliFailure {
    std::string message;
};

std::string ReadInput(const std::string& file)
{
    return file == "-" ? ReadStandardInput() : ReadFileBytes(file);
}

std::string ReadKey(const TCliOptions& options)
{
    if (options.keyFile) {
        return ReadInput(*options.keyFile);
    }
    if (const char* key = std::getenv("CORVANE_KEY")) {
        return key;
    }
    if (platform::StandardInputIsTerminal()) {
        if (std::optional<std::string> key = platform::AskOnTerminalWithoutEcho("Key: ")) {
            return std::move(*key);
        }
    }
    throw TUsageError("no key: give -k FILE, set CORVANE_KEY or run on a terminal");
}

// The template that the window uses too: corvane.dat beside the program.
std::string DefaultTemplatePath()
{
    const std::string self = platform::ExecutablePath();
    return self.substr(0, self.size() - ExtractFileName(self).size()) + "corvane.dat";
}

// Messages and help, written with LF, as this system's text lines.
std::string TextLines(std::string_view text)
{
    std::string lines;
    for (const char c : text) {
        if (c == '\n') {
            lines += platform::TextLineEnd;
        } else {
            lines += c;
        }
    }
    return lines;
}

// The lines of the declaration, ended by CR, as this system's text lines.
void PrintDeclaration(std::string declaration)
{
    if constexpr (platform::TextLineEnd == "\r\n") {
        declaration = NormalizeLineEnds(declaration);
    } else {
        std::replace(declaration.begin(), declaration.end(), '\r', '\n');
        declaration += '\n';
    }
    if (std::fwrite(declaration.data(), 1, declaration.size(), stdout) != declaration.size() ||
        std::fflush(stdout) != 0) {
        throw TCliFailure{std::string("cannot write to standard output: ") + std::strerror(errno)};
    }
}

int Run(const TCliOptions& options)
{
    if (options.mode == TCliOptions::TMode::Help) {
        std::cout << TextLines(CliUsage);
        return 0;
    }
    const std::string message = options.messageText ? *options.messageText : ReadInput(*options.messageFile);
    if (TrimControlBytes(message).empty()) {
        throw TCliFailure{"nothing to encrypt: the message is empty"};
    }
    const std::string key = ReadKey(options);
    // Every program that asks for a key reads one line: a key with a line
    // break inside could never be typed back.
    if (TrimControlBytes(key).find_first_of("\r\n") != std::string_view::npos) {
        throw TCliFailure{"the key has more than one line; give it as a single line"};
    }
    std::optional<std::string> declaration = BuildCiphertextDeclaration(message, key);
    if (!declaration) {
        throw TCliFailure{"nothing to encrypt: the key is empty"};
    }

    if (options.mode == TCliOptions::TMode::Declaration) {
        PrintDeclaration(std::move(*declaration));
    } else {
        const std::string templatePath = options.templateFile ? *options.templateFile : DefaultTemplatePath();
        WriteGeneratedSource(*declaration, templatePath, [&] { return options.output; });
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    platform::UseBinaryStandardStreams();
    platform::InstallInterruptCleanup();
    try {
        const auto* first = const_cast<const char* const*>(argv);
        return Run(ParseCliOptions({first + 1, first + argc}));
    } catch (const TUsageError& error) {
        std::cerr << "corvane-cli: " << error.what() << TextLines("\n" + std::string(CliUsage));
        return ExitUsage;
    } catch (const TCliFailure& failure) {
        std::cerr << "corvane-cli: " << failure.message << platform::TextLineEnd;
    } catch (const TCorvaneError& error) {
        std::cerr << "corvane-cli: " << ErrorBoxText(error.what()) << platform::TextLineEnd;
    } catch (const platform::TFileError& error) {
        std::cerr << "corvane-cli: " << ErrorBoxText(error.what()) << platform::TextLineEnd;
    } catch (const std::bad_alloc&) {
        std::cerr << "corvane-cli: out of memory" << platform::TextLineEnd;
    }
    return ExitFailure;
}
