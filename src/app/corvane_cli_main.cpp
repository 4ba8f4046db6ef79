// SPDX-License-Identifier: MIT
// corvane-cli: the encrypt command for build scripts.
#include "CliFormats.h"
#include "CliOptions.h"
#include "CliTexts.h"

#include "EnginePolicy.h"

#include "CorvaneError.h"
#include "PascalNames.h"
#include "InputFiles.h"
#include "SetFormat.h"
#include "SourceGenerator.h"
#include "StandardOutput.h"
#include "Template.h"

#include "Console.h"
#include "ExecutablePath.h"
#include "Files.h"
#include "Interrupts.h"
#include "Paths.h"
#include "SecretMemory.h"
#include "Text.h"

#include <algorithm>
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

// The key as the user gives it, asked for once the message is known: a
// file, the environment, or the terminal itself, as password prompts ask
// (standard input may hold the message or come from a pipe while the user
// sits at one).
TUserText AskForKey(const TCliOptions& options)
{
    if (options.keyFile) {
        return TUserText::File(*options.keyFile);
    }
    if (std::optional<platform::TSecretString> key = platform::TakeSecretEnvironmentVariable("CORVANE_KEY")) {
        return TUserText::Typed(std::move(*key));
    }
    if (std::optional<platform::TSecretString> key = platform::AskOnTerminalWithoutEcho("Key: ", MaxKeySize)) {
        return TUserText::Typed(std::move(*key));
    }
    throw TUsageError(std::string(cli::NoKeyText));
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
    platform::WriteStandardError(TextLines("corvane-cli: " + std::string(cli::WarningPrefix) + text + "\n"));
}

void WarnOfNameClash(const std::string& name, const TNameClash& clash, const std::string& file)
{
    switch (clash.kind) {
    case TNameClashKind::UsedIdentifier:
        WriteWarning(cli::HidesUsedIdentifierText(name, clash.identifier, file));
        break;
    case TNameClashKind::InterfaceIdentifier:
        WriteWarning(cli::HidesInterfaceIdentifierText(name, clash.identifier, file));
        break;
    case TNameClashKind::MadeIdentifier:
        WriteWarning(cli::MakesTakenIdentifierText(name, clash.pattern, clash.identifier, file));
        break;
    case TNameClashKind::CompilerUnit:
        WriteWarning(cli::CompilerUnitText(name, file));
        break;
    }
}

// The output is written as asked, but a Pascal compiler would refuse it or
// it lacks the message: said on standard error, the run still succeeds.
void WarnOfUselessOutput(const TGenerationResult& result)
{
    const std::string& file = result.outputPath;
    if (result.templateEmpty) {
        WriteWarning(cli::TemplateEmptyText(file));
        return;
    }
    if (!result.templateHasDeclaration) {
        WriteWarning(cli::NoDeclarationPlaceholderText(result.format->Placeholder(), file));
    }
    if (result.templateHasName) {
        const std::string& name = result.programName;
        switch (ClassifyPascalName(name)) {
        case TPascalName::Identifier:
            if (result.nameClash) {
                WarnOfNameClash(name, *result.nameClash, file);
            }
            break;
        case TPascalName::NotAnIdentifier:
            WriteWarning(cli::NotAnIdentifierText(name, file));
            break;
        case TPascalName::ReservedWord:
            WriteWarning(cli::ReservedWordText(name, file));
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

// --open on a set: a line per secret, its name, kind and length, never a
// value; with --name, that one value exactly.
int PrintSecrets(const std::vector<TNamedSecret>& secrets, const std::optional<std::string>& wanted)
{
    TStandardOutputSink out;
    if (!wanted) {
        for (const TNamedSecret& secret : secrets) {
            out.Append(secret.name + (secret.kind == TPayloadKind::Text ? " text " : " bytes ") +
                       std::to_string(secret.value.size()) + std::string(platform::TextLineEnd));
        }
        out.Flush();
        return 0;
    }
    std::string names;
    for (std::size_t i = 0; i < secrets.size(); ++i) {
        const TNamedSecret& secret = secrets[i];
        if (secret.name == *wanted) {
            out.Append(secret.value);
            out.Flush();
            return 0;
        }
        if (i < cli::ListedSecretsMost) {
            names += (names.empty() ? "" : ", ") + secret.name;
        }
    }
    throw TCliFailure{
        cli::UnknownSecretText(*wanted, names, secrets.size() - std::min(secrets.size(), cli::ListedSecretsMost))};
}

// --open: the message a generated file holds, as its program would print it:
// a sealed text followed by a line end, written to a console as its
// characters; sealed bytes and a classic message exactly.
int OpenFile(const TCliOptions& options, const TCryptoEngines& engines)
{
    // A single message goes out as it is decrypted, once its file has
    // proved to hold one.
    std::optional<TStandardOutputSink> out;
    bool utf8Text = false;
    const TOpenedSource opened = OpenGeneratedFile(
        *options.openFile, [&] { return AskForKey(options); }, engines,
        [&](const TOpenedSource& head) -> TTextSink* {
            if (options.secretName) {
                throw TCliFailure{cli::NotASetText(*options.openFile)};
            }
            utf8Text = head.format->Encoding() == TTextEncoding::Utf8 && head.kind == TPayloadKind::Text;
            return &out.emplace(utf8Text ? TOutputForm::Utf8Text : TOutputForm::Bytes);
        });
    if (!opened.keyMatched) {
        platform::WriteStandardError(TextLines(std::string(cli::WrongKeyText) + "\n"));
        return ExitFailure;
    }
    if (opened.kind == TPayloadKind::Set) {
        return PrintSecrets(opened.secrets, options.secretName);
    }
    if (utf8Text) {
        out->Append(platform::TextLineEnd);
    }
    out->Flush();
    return 0;
}

// The text of a file, a secret, the new key: from a file, standard input, or
// typed at the terminal without echo when standard input is one.
TUserText FileOrTyped(const std::string& path, const std::string& prompt, std::size_t maxBytes)
{
    if (path == "-" && platform::StandardInputIsTerminal()) {
        if (std::optional<platform::TSecretString> typed = platform::AskOnTerminalWithoutEcho(prompt, maxBytes)) {
            return TUserText::Typed(std::move(*typed));
        }
    }
    return TUserText::File(path);
}

// The new key of --rekey: a file, the environment, or typed twice at the
// terminal, as a mistyped one would lock its user out.
TUserText AskForNewKey(const TCliOptions& options)
{
    if (options.newKeyFile) {
        return FileOrTyped(*options.newKeyFile, std::string(cli::NewKeyPromptText), MaxKeySize);
    }
    if (std::optional<platform::TSecretString> key = platform::TakeSecretEnvironmentVariable("CORVANE_NEW_KEY")) {
        return TUserText::Typed(std::move(*key));
    }
    std::optional<platform::TSecretString> first =
        platform::AskOnTerminalWithoutEcho(cli::NewKeyPromptText, MaxKeySize);
    if (!first) {
        throw TUsageError(std::string(cli::NoNewKeyText));
    }
    const std::optional<platform::TSecretString> again =
        platform::AskOnTerminalWithoutEcho(cli::NewKeyAgainPromptText, MaxKeySize);
    if (!again || *again != *first) {
        throw TCliFailure{std::string(cli::NewKeysDifferText)};
    }
    return TUserText::Typed(std::move(*first));
}

// --like: the names and kinds the other file's record declares.
std::vector<TSecretLayout> ReadSetLayout(const std::string& path)
{
    const std::optional<std::string> bytes = ReadFileBytes(path, MaxGeneratedSourceSize, TInputKind::RegularFile);
    std::optional<std::vector<TSecretLayout>> layout;
    if (bytes) {
        layout = SetRecordLayout(*bytes, platform::ChangeFileExt(platform::ExtractFileName(path), ""));
    }
    if (!layout) {
        throw TCorvaneError(cli::NoSetRecordText(path));
    }
    return std::move(*layout);
}

std::vector<TSecretLayout> LayoutOf(const std::vector<TCliOptions::TSecret>& secrets)
{
    std::vector<TSecretLayout> layout;
    for (const TCliOptions::TSecret& secret : secrets) {
        layout.push_back({secret.name, secret.bytes ? TPayloadKind::Binary : TPayloadKind::Text});
    }
    return layout;
}

// The result's names and kinds against those of --like, position by position.
std::string LayoutDifferences(const std::vector<TSecretLayout>& ours, const std::vector<TSecretLayout>& theirs)
{
    const auto entry = [](const std::vector<TSecretLayout>& layout, std::size_t i) {
        return i < layout.size() ? cli::LayoutEntryText(layout[i].name, layout[i].kind == TPayloadKind::Binary)
                                 : std::string();
    };
    std::string differences;
    for (std::size_t i = 0; i < std::max(ours.size(), theirs.size()); ++i) {
        if (i >= ours.size() || i >= theirs.size() || !(ours[i] == theirs[i])) {
            differences +=
                (differences.empty() ? "" : "; ") + cli::DifferenceText(i + 1, entry(ours, i), entry(theirs, i));
        }
    }
    return differences;
}

// --update: a sealed file changed in place, and nothing said when it is.
int UpdateFile(const TCliOptions& options, const TCryptoEngines& engines)
{
    const std::string& file = *options.updateFile;
    TUpdateRequest request;
    request.path = file;
    request.key = [&] { return AskForKey(options); };
    if (options.rekey) {
        request.newKey = [&] { return AskForNewKey(options); };
    }
    request.iterations = options.iterations;
    for (const TCliOptions::TSecret& secret : options.secrets) {
        request.secrets.push_back(
            {secret.name, secret.bytes ? TPayloadKind::Binary : TPayloadKind::Text,
             [&secret] { return FileOrTyped(secret.file, cli::ValuePromptText(secret.name), MaxMessageSize); }});
    }
    request.removals = options.removals;
    if (options.messageFile) {
        request.message = [&] {
            return FileOrTyped(*options.messageFile, cli::ValuePromptText("the message"), MaxMessageSize);
        };
    }
    request.binary = options.binary;
    request.templatePath = [&](const TFormat& format, bool unit) {
        return options.templateFile ? *options.templateFile
                                    : TemplatePathFor(platform::ExecutablePath(), cli::ShippedTemplate(format, unit));
    };
    if (options.likeFile) {
        request.like = ReadSetLayout(*options.likeFile);
    }
    if (options.iterations && *options.iterations > MaxOpenedIterations) {
        WriteWarning(cli::MoreIterationsThanOpenTriesText(*options.iterations, MaxOpenedIterations));
    }
    const TUpdateResult result = UpdateSource(request, engines);
    switch (result.status) {
    case TUpdateStatus::Written:
    case TUpdateStatus::Unchanged:
        break;
    case TUpdateStatus::WrongKey:
        platform::WriteStandardError(TextLines(std::string(cli::WrongKeyText) + "\n"));
        return ExitFailure;
    case TUpdateStatus::NoKeyCheck:
        throw TCliFailure{cli::ClassicRefusedText(file)};
    case TUpdateStatus::UnknownSecret:
        throw TCliFailure{cli::NoSecretToRemoveText(result.name)};
    case TUpdateStatus::NotASet:
        throw TCliFailure{cli::UpdateNotASetText(file)};
    case TUpdateStatus::NotAMessage:
        throw TCliFailure{cli::UpdateNotAMessageText(file)};
    case TUpdateStatus::NoSecretLeft:
        throw TCliFailure{std::string(cli::NoSecretLeftText)};
    case TUpdateStatus::MessageEmpty:
        throw TCliFailure{result.name.empty() ? std::string(cli::MessageEmptyText) : cli::SecretEmptyText(result.name)};
    case TUpdateStatus::KeyEmpty:
        throw TCliFailure{std::string(cli::NewKeyEmptyText)};
    case TUpdateStatus::KeyHasLineBreak:
        throw TCorvaneError(TFailure{.kind = TFailureKind::KeyHasLineBreak});
    case TUpdateStatus::NoFormatPlaceholder:
        throw TUsageError(cli::NeedsPlaceholderText("--update", result.format->Placeholder()));
    case TUpdateStatus::Unlike:
        throw TCliFailure{cli::UnlikeText(*options.likeFile, LayoutDifferences(result.layout, *request.like))};
    case TUpdateStatus::ReadBackMismatch:
        throw TCliFailure{cli::ReadBackMismatchText(file)};
    }
    if (result.status == TUpdateStatus::Written && result.iterations < CheapSealedIterations) {
        WriteWarning(cli::CheapIterationsText(result.iterations, DefaultSealedIterations));
    }
    return 0;
}

int Run(const TCliOptions& options)
{
    if (options.mode == TCliOptions::TMode::Help) {
        PrintText(TextLines(cli::CliUsage()));
        return 0;
    }
    if (options.mode == TCliOptions::TMode::Version) {
        PrintText("corvane-cli " CORVANE_VERSION + std::string(platform::TextLineEnd));
        return 0;
    }
    const TCryptoEngines engines = EnginesFromEnvironment();
    if (options.mode == TCliOptions::TMode::Open) {
        return OpenFile(options, engines);
    }
    if (options.mode == TCliOptions::TMode::Update) {
        return UpdateFile(options, engines);
    }
    if (options.likeFile) {
        const std::vector<TSecretLayout> theirs = ReadSetLayout(*options.likeFile);
        const std::vector<TSecretLayout> ours = LayoutOf(options.secrets);
        if (ours != theirs) {
            throw TCliFailure{cli::UnlikeText(*options.likeFile, LayoutDifferences(ours, theirs))};
        }
    }
    // The format asked for, with its options; nothing asks for the one
    // the template chooses.
    const cli::TCliFormat& asked = cli::AskedFormat(options);
    TGenerationRequest request;
    request.format = asked.askedBy.empty() ? nullptr : &asked.format();
    request.options = asked.options(options);
    if (request.format != nullptr && request.format->PayloadKind(request.options.get()) == TPayloadKind::Set) {
        std::vector<TSecretRequest> secrets;
        for (const TCliOptions::TSecret& secret : options.secrets) {
            secrets.push_back(
                {secret.name, secret.bytes ? TPayloadKind::Binary : TPayloadKind::Text, TUserText::File(secret.file)});
        }
        request.payload = std::move(secrets);
    } else if (options.messageText) {
        request.payload = TUserText::Typed(platform::TSecretString(*options.messageText));
    } else if (options.messageFile) {
        request.payload = TUserText::File(*options.messageFile);
    }
    request.key = [&] { return AskForKey(options); };
    TStandardOutputSink out;
    if (options.mode == TCliOptions::TMode::Declaration) {
        request.output = TDeclarationOutput{&out, std::string(platform::TextLineEnd)};
    } else {
        request.output = TSourceFileOutput{
            options.templateFile ? *options.templateFile
                                 : TemplatePathFor(platform::ExecutablePath(), cli::ShippedTemplate(options)),
            [&] { return options.output; }};
    }

    // Said before a derivation that may take minutes, not after it.
    const std::uint32_t iterations = request.format != nullptr ? request.format->Iterations(request.options.get()) : 0;
    if (iterations > MaxOpenedIterations) {
        WriteWarning(cli::MoreIterationsThanOpenTriesText(iterations, MaxOpenedIterations));
    }
    const TGenerationResult result = GenerateSource(request, engines);
    switch (result.status) {
    case TGenerationStatus::MessageEmpty:
        throw TCliFailure{result.emptySecret.empty() ? std::string(cli::MessageEmptyText)
                                                     : cli::SecretEmptyText(result.emptySecret)};
    case TGenerationStatus::KeyEmpty:
        throw TCliFailure{std::string(cli::KeyEmptyText)};
    case TGenerationStatus::KeyHasLineBreak:
        // Every program that asks for a key reads one line.
        throw TCorvaneError(TFailure{.kind = TFailureKind::KeyHasLineBreak});
    case TGenerationStatus::NoFormatPlaceholder:
        throw TUsageError(cli::NeedsPlaceholderText(cli::AskingOption(asked, options), request.format->Placeholder()));
    case TGenerationStatus::Cancelled: // -o is never empty
    case TGenerationStatus::Written:
    case TGenerationStatus::Unchanged:
        break;
    }
    if (options.mode == TCliOptions::TMode::Declaration) {
        out.Append(platform::TextLineEnd);
        out.Flush();
    } else {
        WarnOfUselessOutput(result);
    }
    if (result.iterations != 0 && result.iterations < CheapSealedIterations) {
        WriteWarning(cli::CheapIterationsText(result.iterations, DefaultSealedIterations));
    }
    const std::optional<TAESEngine> ran = result.engineRan;
    // For the tests, and whoever wants to see CORVANE_AES obeyed.
    if (ran && std::getenv("CORVANE_AES_REPORT") != nullptr) {
        std::cerr << "corvane-cli: " << cli::EngineReportText(*ran == TAESEngine::AESNI) << platform::TextLineEnd;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    platform::KeepMemoryPrivate();
    platform::UseBinaryStandardStreams();
    platform::InstallInterruptCleanup();
    const auto fail = [](std::string_view text) { platform::WriteStandardError(TextLines(text)); };
    try {
        // Arguments in UTF-8: paths as they are named, texts converted by Run.
        return Run(ParseCliOptions(platform::CommandLineArguments(argc, argv)));
    } catch (const TUsageError& error) {
        fail("corvane-cli: " + std::string(error.what()) + "\n" + std::string(cli::TryHelpText) + "\n");
        return ExitUsage;
    } catch (const TCliFailure& failure) {
        fail("corvane-cli: " + failure.message + "\n");
    } catch (const TCorvaneError& error) {
        fail("corvane-cli: " + ErrorBoxText(cli::ErrorText(error)) + "\n");
    } catch (const platform::TFileError& error) {
        fail("corvane-cli: " + ErrorBoxText(error.what()) + "\n");
    } catch (const std::bad_alloc&) {
        fail("corvane-cli: " + std::string(cli::OutOfMemoryText) + "\n");
    }
    return ExitFailure;
}
