// SPDX-License-Identifier: MIT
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
#include "Text.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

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

// A text typed by the user in the encoding it is encrypted in; one that
// encoding cannot hold is refused, never changed.
std::string HeldText(const std::optional<std::string>& text, std::string_view what)
{
    if (!text) {
        throw TCliFailure{platform::CannotHoldText(what)};
    }
    return *text;
}

std::string ReadKey(const TCliOptions& options)
{
    if (options.keyFile) {
        return HeldText(platform::KeyFromFileBytes(ReadInput(*options.keyFile)), "key");
    }
    if (const std::optional<std::string> key = platform::EnvironmentVariable("CORVANE_KEY")) {
        return HeldText(platform::TextFromUtf8(*key), "key");
    }
    // The terminal itself, as password prompts ask: standard input may
    // hold the message or come from a pipe while the user sits at one.
    if (std::optional<std::string> key = platform::AskOnTerminalWithoutEcho("Key: ")) {
        return HeldText(platform::TextFromUtf8(*key), "key");
    }
    throw TUsageError("no key: give -k FILE, set CORVANE_KEY or run on a terminal");
}

// A template shipped beside the program: corvane.dat, which the window uses
// too, or corvane-unit.dat.
std::string DefaultTemplatePath(const char* name)
{
    const std::string self = platform::ExecutablePath();
    return self.substr(0, self.size() - ExtractFileName(self).size()) + std::string(name);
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

void WriteWarning(const std::string& text)
{
    platform::WriteStandardError(TextLines("corvane-cli: warning: " + text + "\n"));
}

// The output is written as asked, but a Pascal compiler would refuse it or
// it lacks the message: said on standard error, the run still succeeds.
void WarnOfUselessOutput(const TTemplate& source, const std::string& output)
{
    const std::string file = ChangeFileExt(output, ".pas");
    if (source.Empty()) {
        WriteWarning("the template is empty, so " + file + " is empty");
        return;
    }
    if (!source.HasDeclarationPlaceholder()) {
        WriteWarning("the template has no $MENSAJECIFRADO$, so the message is not in " + file);
    }
    if (source.HasNamePlaceholder()) {
        const std::string name = ChangeFileExt(ExtractFileName(output), "");
        switch (ClassifyPascalName(name)) {
        case TPascalName::Identifier:
            break;
        case TPascalName::NotAnIdentifier:
            WriteWarning("the name \"" + name + "\" is not a Pascal identifier, so " + file + " will not compile");
            break;
        case TPascalName::ReservedWord:
            WriteWarning("the name \"" + name + "\" is a reserved word in Pascal, so " + file +
                         " will not compile");
            break;
        }
    }
}

// Help and version, which a full or closed output must fail as any other.
void PrintText(std::string_view text)
{
    TStandardOutputSink out;
    out.Append(text);
    out.Flush();
}

int Run(const TCliOptions& options)
{
    if (options.mode == TCliOptions::TMode::Help) {
        PrintText(TextLines(CliUsage));
        return 0;
    }
    if (options.mode == TCliOptions::TMode::Version) {
        PrintText("corvane-cli " CORVANE_VERSION + std::string(platform::TextLineEnd));
        return 0;
    }
    std::unique_ptr<TMessageReader> message;
    std::string messageText;
    if (options.messageText) {
        messageText = HeldText(platform::TextFromUtf8(*options.messageText), "message");
        message = std::make_unique<TMemoryMessage>(TrimControlBytes(messageText));
    } else {
        message = OpenMessage(*options.messageFile);
    }
    if (message->Size() == 0) {
        throw TCliFailure{"nothing to encrypt: the message is empty"};
    }
    const std::string keyText = ReadKey(options);
    const std::string_view key = TrimControlBytes(keyText);
    if (key.empty()) {
        throw TCliFailure{"nothing to encrypt: the key is empty"};
    }
    // Every program that asks for a key reads one line: a key with a line
    // break inside could never be typed back.
    if (key.find_first_of("\r\n") != std::string_view::npos) {
        throw TCliFailure{"the key has more than one line; give it as a single line"};
    }

    // The message is encrypted as it is written, once per placeholder,
    // never held whole.
    const TAESEngine engine = DefaultAESEngine();
    std::optional<TAESEngine> ran;
    if (options.mode == TCliOptions::TMode::Declaration) {
        TStandardOutputSink out;
        ran = WriteCiphertextDeclaration(*message, key, platform::TextLineEnd, out, engine);
        out.Append(platform::TextLineEnd);
        out.Flush();
    } else {
        const char* const shipped = options.unit ? "corvane-unit.dat" : "corvane.dat";
        const TTemplate source =
            TTemplate::Read(options.templateFile ? *options.templateFile : DefaultTemplatePath(shipped));
        WriteGeneratedSource(
            [&](TTextSink& sink, std::string_view lineBreak) {
                ran = WriteCiphertextDeclaration(*message, key, lineBreak, sink, engine);
            },
            source, [&] { return options.output; });
        WarnOfUselessOutput(source, *options.output);
    }
    // For the tests, and whoever wants to see CORVANE_AES obeyed.
    if (ran && std::getenv("CORVANE_AES_REPORT") != nullptr) {
        std::cerr << "corvane-cli: AES engine: " << (*ran == TAESEngine::AESNI ? "AES-NI" : "portable")
                  << platform::TextLineEnd;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    platform::UseBinaryStandardStreams();
    platform::InstallInterruptCleanup();
    const auto fail = [](std::string_view text) { platform::WriteStandardError(TextLines(text)); };
    try {
        // Arguments in UTF-8: paths as they are named, texts converted by Run.
        return Run(ParseCliOptions(platform::CommandLineArguments(argc, argv)));
    } catch (const TUsageError& error) {
        fail("corvane-cli: " + std::string(error.what()) + "\nTry 'corvane-cli --help'.\n");
        return ExitUsage;
    } catch (const TCliFailure& failure) {
        fail("corvane-cli: " + failure.message + "\n");
    } catch (const TCorvaneError& error) {
        fail("corvane-cli: " + ErrorBoxText(error.what()) + "\n");
    } catch (const platform::TFileError& error) {
        fail("corvane-cli: " + ErrorBoxText(error.what()) + "\n");
    } catch (const std::bad_alloc&) {
        fail("corvane-cli: out of memory\n");
    }
    return ExitFailure;
}
