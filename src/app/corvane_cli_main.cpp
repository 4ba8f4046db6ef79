// corvane-cli: the encrypt command for build scripts.
#include "CliOptions.h"

#include "CorvaneError.h"
#include "EncryptCommand.h"
#include "FileAccess.h"
#include "GeneratedSource.h"
#include "TextRules.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <iostream>
#include <new>
#include <termios.h>
#include <unistd.h>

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

// Asks on the terminal itself with echo off, so the key shows nowhere.
std::string AskKeyOnTerminal()
{
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) {
        throw TUsageError("no key: give -k FILE or set CORVANE_KEY");
    }
    termios saved{};
    const bool canHideEcho = ::tcgetattr(tty, &saved) == 0;
    if (canHideEcho) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &silent);
    }
    [[maybe_unused]] ssize_t ignored = ::write(tty, "Key: ", 5);
    std::string key;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n') {
        key += c;
    }
    if (canHideEcho) {
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    }
    ignored = ::write(tty, "\n", 1);
    ::close(tty);
    return key;
}

std::string ReadKey(const TCliOptions& options)
{
    if (options.keyFile) {
        return ReadInput(*options.keyFile);
    }
    if (const char* key = std::getenv("CORVANE_KEY")) {
        return key;
    }
    if (::isatty(STDIN_FILENO)) {
        return AskKeyOnTerminal();
    }
    throw TUsageError("no key: give -k FILE, set CORVANE_KEY or run on a terminal");
}

// A template shipped beside the program: corvane.dat, which the window uses
// too, or corvane-unit.dat.
std::string DefaultTemplatePath(const char* name)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return name;
    }
    return (self.parent_path() / name).string();
}

void PrintDeclaration(std::string declaration)
{
    std::replace(declaration.begin(), declaration.end(), '\r', '\n');
    declaration += '\n';
    if (std::fwrite(declaration.data(), 1, declaration.size(), stdout) != declaration.size() ||
        std::fflush(stdout) != 0) {
        throw TCliFailure{"cannot write to standard output: " + SystemErrorText(errno)};
    }
}

int Run(const TCliOptions& options)
{
    if (options.mode == TCliOptions::TMode::Help) {
        std::cout << CliUsage;
        return 0;
    }
    if (options.mode == TCliOptions::TMode::Version) {
        std::cout << "corvane-cli " CORVANE_VERSION "\n";
        return 0;
    }
    const std::string message = options.messageText ? *options.messageText : ReadInput(*options.messageFile);
    if (TrimControlBytes(message).empty()) {
        throw TCliFailure{"nothing to encrypt: the message is empty"};
    }
    const std::string key = ReadKey(options);
    std::optional<std::string> declaration = BuildCiphertextDeclaration(message, key);
    if (!declaration) {
        throw TCliFailure{"nothing to encrypt: the key is empty"};
    }

    if (options.mode == TCliOptions::TMode::Declaration) {
        PrintDeclaration(std::move(*declaration));
    } else {
        const char* const shipped = options.unit ? "corvane-unit.dat" : "corvane.dat";
        const std::string templatePath = options.templateFile ? *options.templateFile : DefaultTemplatePath(shipped);
        WriteGeneratedSource(*declaration, templatePath, [&] { return options.output; });
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const auto* first = const_cast<const char* const*>(argv);
        return Run(ParseCliOptions({first + 1, first + argc}));
    } catch (const TUsageError& error) {
        std::cerr << "corvane-cli: " << error.what() << '\n' << CliUsage;
        return ExitUsage;
    } catch (const TCliFailure& failure) {
        std::cerr << "corvane-cli: " << failure.message << '\n';
    } catch (const TCorvaneError& error) {
        std::cerr << "corvane-cli: " << ErrorBoxText(error.what()) << '\n';
    } catch (const std::bad_alloc&) {
        std::cerr << "corvane-cli: out of memory\n";
    }
    return ExitFailure;
}
