// SPDX-License-Identifier: MIT
// corvane-cli's command line: usage errors, every spelling of the options,
// help and version, and the cipher engine chosen from the environment.
#include "TestCpu.h"
#include "TestCli.h"

#include "CliFormats.h"
#include "CliTexts.h"
#include "Formats.h"
#include "WindowTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using corvane::test::CliPath;
using corvane::test::CliTest;
using corvane::test::HelloDeclaration;
using corvane::test::ReadFile;
using corvane::test::TRun;
using corvane::test::WriteFile;

// Every row has a key, so that only what the row gets wrong can give exit 2.
TEST_F(CliTest, UsageErrorsSayWhatIsWrongInOneLine)
{
    // The rows that name "Folder/" need a folder that is really there. After each run it must
    // still be empty.
    fs::create_directory(folder_ / "Folder");
    // A template that works, with both placeholders filled in by a good run, so a row that names
    // my.dat cannot fail because the template is missing.
    WriteFile(folder_ / "my.dat", "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\n");
    // The same folder by its full path, so that a trailing slash is refused on a path of either
    // kind, relative or not.
    const std::string folder = (folder_ / "Folder").string();
    // One row for each mistake. The rows with two -t or --unit options in either order show that
    // the text does not depend on which of the two came first.
    struct {
        // What follows the program's name; the first row has none at all.
        std::vector<std::string> arguments;
        // Only the part that differs. The program's name before it and the line pointing to --help
        // after it are the same for each row and are added in the loop.
        std::string problem;
    } const misuses[] = {
        {{}, "give --declaration or -o OUTPUT"},
        {{"--declaration"}, "give the message with -m or -f"},
        {{"--declaration", "-m", "a", "-f", "b"}, "-m and -f exclude each other"},
        {{"--declaration", "-f", "-", "-k", "-"}, "the message and the key cannot both come from standard input"},
        {{"--declaration", "-m"}, "-m (--message) needs a value"},
        {{"--declaration", "--message"}, "--message needs a value"},
        {{"--declaration", "-m", "a", "-m", "b"}, "-m (--message) given twice"},
        {{"--declaration", "--message=a", "-mb"}, "-m (--message) given twice"},
        {{"--declaration", "-m", "a", "-f", "b", "--message-file", "c"}, "-f (--message-file) given twice"},
        {{"-o", "A", "--output=B", "-m", "a"}, "-o (--output) given twice"},
        {{"-o", "A", "-t", "my.dat", "--template", "my.dat", "-m", "a"}, "-t (--template) given twice"},
        {{"--declaration", "-m", "a", "-k", "k", "--key-file=k"}, "-k (--key-file) given twice"},
        {{"--declaration", "-o", "Demo", "-m", "a"}, "--declaration and -o exclude each other"},
        {{"--declaration", "-t", "x.dat", "-m", "a"}, "-t goes with -o only"},
        {{"--declaration", "--unit", "-m", "a"}, "--unit goes with -o only"},
        {{"--unit", "-m", "a"}, "give --declaration or -o OUTPUT"},
        {{"-o", "Demo", "--unit", "-t", "x.dat", "-m", "a"}, "-t and --unit exclude each other"},
        {{"-o", "Demo", "-t", "x.dat", "--unit", "-m", "a"}, "-t and --unit exclude each other"},
        // The key never on the command line, nor shown when tried there.
        {{"--declaration", "-m", "a", "--key", "k"}, "unknown option: --key"},
        {{"--declaration", "-m", "a", "--key=hush"}, "unknown option: --key"},
        {{"--declaration", "-m", "a", "-K", "k"}, "unknown option: -K"},
        {{"--decl", "-m", "a"}, "unknown option: --decl"},
        {{"--declaration", "-m", "a", "--nonsense=1"}, "unknown option: --nonsense"},
        {{"--declaration=yes", "-m", "a"}, "--declaration takes no value"},
        {{"--declaration", "-m", "a", "stray"}, "unexpected argument: stray"},
        {{"--declaration", "-m", "a", "--", "-f", "b"}, "unexpected argument: -f"},
        // A folder alone would give a hidden ".pas" (or "..pas") in it.
        {{"-o", "Folder/", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
        {{"-o", folder + "/", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
        {{"-o", "", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
        {{"-o", ".", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
        {{"-o", "..", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
        {{"-o", "Folder/.", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
        {{"--output=Folder/..", "-t", "my.dat", "-m", "a"}, "-o needs a file name, not a folder"},
        {{"-o", ".", "--secret", "A=my.dat"}, "-o needs a file name, not a folder"},
        {{"-o", "Folder/", "--secret-bytes", "A=my.dat"}, "-o needs a file name, not a folder"},
    };
    // The rows share one folder and none of them may write to it, so no cleaning is needed between
    // runs.
    for (const auto& misuse : misuses) {
        // The key goes beside the arguments, not among them, so a row without -k does not fail for
        // want of a key.
        const TRun run = Run(misuse.arguments, "", "secret");
        // Exit 2 is kept for a command line that is wrong. A run that was asked for correctly and
        // then fails, say for an unreadable file, exits with 1.
        EXPECT_EQ(run.status, 2) << testing::PrintToString(misuse.arguments);
        // The whole of standard error is compared, so a second complaint would fail the row. For
        // "--key=hush" this also proves that "hush" is not repeated: the text ends at "unknown
        // option: --key". A short option is named with its long form, "-m (--message) needs a
        // value", but a long one alone, "--message needs a value".
        EXPECT_EQ(run.err, "corvane-cli: " + misuse.problem + "\nTry 'corvane-cli --help'.\n")
            << testing::PrintToString(misuse.arguments);
        EXPECT_EQ(run.out, "");
        // Just the two entries made above. A Demo.pas, an A.pas or a bare ".pas" left by a refused
        // run would show up here.
        EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Folder", "my.dat"}));
        // "-o Folder/" would put its ".pas" inside Folder, so that folder is looked into
        // separately.
        EXPECT_TRUE(fs::is_empty(folder_ / "Folder"));
    }

    // Without a terminal, a key source is all that is missing.
    const TRun noKey = Run({"--declaration", "-m", "a"}, "not read");
    // Standard input does hold text in this run, but it is not taken for the key unless "-k -"
    // asks for it. The missing key counts as a usage error, so the exit code is 2 as in the table.
    EXPECT_EQ(noKey.status, 2);
    EXPECT_EQ(noKey.err,
              "corvane-cli: no key: give -k FILE, set CORVANE_KEY or run on a terminal\n"
              "Try 'corvane-cli --help'.\n");
}

// Turns each LF into CR LF and copies every other character: "a\nb" becomes "a\r\nb". The text
// must come with bare LF ends, since a CR already there is kept and "\r\n" would become "\r\r\n".
// It is needed because the expected declaration has LF ends while a written source file has CR LF.
std::string WithCrLf(std::string_view lines)
{
    std::string text;
    for (const char c : lines) {
        // Both branches have to give a std::string. With a plain c in the second one, the types
        // would be a pointer and a char, which do not combine.
        text += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return text;
}

// Every spelling of every option: short, short with the value attached,
// long, long with "=", and "--" at the end.
TEST_F(CliTest, EverySpellingOfTheOptions)
{
    // The last line holds only the placeholder, so the written file is the program line followed
    // by exactly the text that --declaration prints, apart from the line ends.
    WriteFile(folder_ / "my.dat", "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\n");
    // The same text as the rows give with -m, so one expected result serves for both sources of
    // the message.
    WriteFile(folder_ / "msg.txt", "Hello from Corvane, 20");
    // These runs get no key from the environment. A key option that was misread would therefore
    // end in the "no key" error and not pass unnoticed.
    WriteFile(folder_ / "key.txt", "secret");
    // Each row says the same thing in another way: this message, this key, printed as a
    // declaration. The second row puts --declaration last, as the order of the options must not
    // matter, and two rows of the two tables end with a "--" that has nothing after it.
    const std::vector<std::string> declarations[] = {
        {"--declaration", "-m", "Hello from Corvane, 20", "-k", "key.txt"},
        {"-mHello from Corvane, 20", "-kkey.txt", "--declaration"},
        {"--declaration", "--message", "Hello from Corvane, 20", "--key-file", "key.txt", "--"},
        {"--declaration", "--message=Hello from Corvane, 20", "--key-file=key.txt"},
        {"--declaration", "-f", "msg.txt", "-k", "key.txt"},
        {"--declaration", "-fmsg.txt", "-kkey.txt"},
        {"--declaration", "--message-file", "msg.txt", "--key-file", "key.txt"},
        {"--declaration", "--message-file=msg.txt", "--key-file=key.txt"},
        {"--declaration", "--message-file=-", "--key-file=key.txt"},
    };
    for (const auto& arguments : declarations) {
        // Standard input carries the message for the last row, whose message file is "-". The
        // other rows name their own source.
        const TRun run = Run(arguments, "Hello from Corvane, 20");
        EXPECT_EQ(run.status, 0) << testing::PrintToString(arguments) << run.err;
        // The same message and key give the same bytes on each run, so the output can be compared
        // with one fixed text.
        EXPECT_EQ(run.out, HelloDeclaration) << testing::PrintToString(arguments);
    }

    // The same idea for -o, where the result is a file. "Demo" is given without an extension and
    // the program writes Demo.pas.
    const std::vector<std::string> sources[] = {
        {"-o", "Demo", "-t", "my.dat", "-m", "Hello from Corvane, 20", "-k", "key.txt"},
        {"-oDemo", "-tmy.dat", "-mHello from Corvane, 20", "-kkey.txt"},
        {"--output", "Demo", "--template", "my.dat", "--message", "Hello from Corvane, 20", "-k", "key.txt"},
        {"--output=Demo", "--template=my.dat", "--message=Hello from Corvane, 20", "-k", "key.txt", "--"},
    };
    for (const auto& arguments : sources) {
        // Takes away what the row before wrote; otherwise a row that wrote nothing would pass on
        // the old file. In the first round there is nothing to remove, which fs::remove does not
        // treat as an error.
        fs::remove(folder_ / "Demo.pas");
        const TRun run = Run(arguments);
        EXPECT_EQ(run.status, 0) << testing::PrintToString(arguments) << run.err;
        // Joined so that one check covers both streams: a source file written without a warning
        // leaves the terminal silent.
        EXPECT_EQ(run.out + run.err, "");
        // For "program $NOMBREPROGRAMA$;" the name comes from -o, giving "program Demo;". The
        // template's LF ends come out as CR LF, in the declaration as well.
        EXPECT_EQ(ReadFile(folder_ / "Demo.pas"), "program Demo;\r\n" + WithCrLf(HelloDeclaration))
            << testing::PrintToString(arguments);
    }
}

TEST_F(CliTest, HelpAndVersion)
{
    // The last row has an unknown option after --help and no message. Help still wins: it is
    // printed with exit 0 and neither mistake is reported.
    std::vector<std::vector<std::string>> helps = {{"--help"}, {"-h"}, {"--declaration", "--help", "--nonsense"}};
#ifdef _WIN32
    helps.push_back({"/?"}); // as the system's own tools take it
#endif
    for (const auto& arguments : helps) {
        // No key and no message are given, since asking for help must not need either.
        const TRun help = Run(arguments);
        EXPECT_EQ(help.status, 0) << testing::PrintToString(arguments);
        // Only the first line is fixed here, along with one option's line below, so the rest of
        // the help can be reworded without touching this test.
        EXPECT_TRUE(help.out.starts_with("Usage: corvane-cli --declaration [--sealed] (-m TEXT | -f FILE) [-k FILE]\n"))
            << help.out;
        // The line break and the two blanks in front make sure that this is a line of the option
        // list and not a mention of --help within a sentence.
        EXPECT_NE(help.out.find("\n  -h, --help "), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
    }

    const TRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // CORVANE_VERSION has to be a string literal, because the compiler joins it with the literals
    // on both sides.
    EXPECT_EQ(version.out, "corvane-cli " CORVANE_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

// CORVANE_AES=portable must reach the cipher: both engines give the same
// bytes, so corvane-cli reports the one that ran when CORVANE_AES_REPORT
// is set. Otherwise the processor's AES instructions run where the system
// reports them.
TEST_F(CliTest, TheEngineAskedForIsTheOneThatRuns)
{
    // Three answers are possible: the flag is there, it is not there, or it cannot be known.
    const std::optional<bool> aes = corvane::test::CpuHasFlag("aes");
    // This asks whether there is an answer, not whether it is yes. A processor known to lack AES
    // goes on with the test and is expected to run the portable engine.
    if (!aes) {
        GTEST_SKIP() << "no /proc/cpuinfo to say what the processor has";
    }
    WriteFile(folder_ / "my.dat", "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\n");
    // What must run when the portable engine is not asked for.
    const std::string fastest = *aes ? "AES-NI" : "portable";
    struct {
        // No value stands for a variable that is not set, which is a different case from one set
        // to the empty string. Both are tried.
        std::optional<std::string> choice;
        // The engine's name as the report spells it.
        std::string engine;
    } const cases[] = {{std::nullopt, fastest}, {"portable", "portable"}, {"", fastest}, {"fast", fastest}};
    // Only the exact word "portable" changes the engine. An empty value and an unknown one such as
    // "fast" are passed over without an error. With AES in the processor, the four cases expect
    // AES-NI, portable, AES-NI and AES-NI.
    for (const auto& c : cases) {
        // Both ways of output are run for each case, eight runs in all, so that the choice is seen
        // to reach the cipher from each of them. The later -o runs write over the Demo.pas of the
        // earlier ones.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--declaration", "-m", "Hello from Corvane, 20"},
              std::vector<std::string>{"-o", "Demo", "-t", "my.dat", "-m", "Hello from Corvane, 20"}}) {
            // RunProgram is called directly because these runs need more variables than the key.
            // The result is not const, as its error text is changed below.
            TRun run = corvane::test::RunProgram(
                CliPath(), arguments, folder_, "",
                {{"CORVANE_KEY", "secret"}, {"CORVANE_AES", c.choice}, {"CORVANE_AES_REPORT", "1"}});
            // The expected line ends in a bare LF, so the line ends are made alike before
            // comparing.
            run.err = corvane::test::LinesWithLf(run.err);
            EXPECT_EQ(run.status, 0) << run.err;
            // Nothing but the report may be on standard error. For a failed case the message names
            // the value tried, or "(unset)", and the first argument, which tells the two kinds of
            // run apart.
            EXPECT_EQ(run.err, "corvane-cli: AES engine: " + c.engine + "\n")
                << "CORVANE_AES=" << c.choice.value_or("(unset)") << " " << arguments[0];
        }
    }
}

#ifndef _WIN32
using corvane::test::Pointers;

// Help and version are output like any other: lost, they fail.
TEST_F(CliTest, HelpAndVersionToAFullOrClosedOutputFail)
{
    for (const char* option : {"--help", "--version"}) {
        // Two ways to lose the output, which fail with different system errors: a closed
        // descriptor gives EBADF, a full device gives ENOSPC.
        for (const bool closed : {false, true}) {
            posix_spawn_file_actions_t actions;
            // The actions are carried out in the child, in the order they are added, before the
            // program starts. The test's own standard output stays as it is.
            posix_spawn_file_actions_init(&actions);
            if (closed) {
                // The program starts with no descriptor 1 at all, as a shell's ">&-" would leave
                // it.
                posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
            } else {
                // On Linux /dev/full opens normally and then refuses each write with ENOSPC, so
                // the failure comes only when the text is written out.
                posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
            }
            // Standard error goes to a file that can be read afterwards, emptied in each round so
            // that no older message is left. With standard output closed, the open may get
            // descriptor 1 first, but posix_spawn moves it to 2 and closes the other, so 1 is
            // still closed when the program starts.
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder_ / "err").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Not const, because posix_spawn takes pointers to characters that can be changed. The
            // first entry is the program's own name, as argv expects.
            std::vector<std::string> arguments = {CliPath(), option};
            // The pointers lead into the strings of arguments, which must therefore stay alive and
            // unchanged until the spawn is done. posix_spawn needs a null pointer at the end of
            // the array.
            const std::vector<char*> argv = Pointers(arguments);
            pid_t pid = 0;
            // posix_spawn returns the error number itself, with 0 for success. The check has to
            // end the test on failure, as there would be no child to wait for and pid would have
            // no useful value.
            ASSERT_EQ(::posix_spawn(&pid, CliPath().c_str(), &actions, nullptr, argv.data(), environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            // Waiting for the child also makes sure that its error file is complete before it is
            // read below.
            int status = 0;
            ::waitpid(pid, &status, 0);
            // WEXITSTATUS means something only if the child ended by itself, so WIFEXITED is asked
            // first. The code is 1 and not 2: the command line was right, only the output was
            // lost.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << option << (closed ? " closed" : " full");
            // The reason is taken from the system's own text, so the test does not depend on its
            // wording. The full stop after it is added by the program and is not part of the
            // failure texts in the test below.
            EXPECT_EQ(ReadFile(folder_ / "err"), "corvane-cli: Cannot write to standard output. " +
                                                     corvane::platform::SystemErrorText(closed ? EBADF : ENOSPC) +
                                                     ".\n")
                << option;
        }
    }
}
#endif

// The failures the generator leaves to the front ends, worded by each: the
// command line as it always said them, the window without any option.
TEST(FailureTextsTest, EachFrontEndWordsTheGeneratorsFailures)
{
    using corvane::TFailure;
    using corvane::TFailureKind;
    using corvane::TReaderReason;
    // The short rows fill TFailure by position: kind, file, count, bound, name and the system's
    // reason. The others name their fields, which must keep the order of the declaration, so
    // moving a field in TFailure breaks this table. Sizes are shown in the largest fitting unit:
    // 390070272 / 1048576 is 372 MiB and 65536 is 64 KiB. A code page of 0 is worded as "the
    // locale's encoding". An unexpected byte is quoted when printable, as ",", and otherwise given
    // in hex, as 0x01 or 0xFF.
    const struct {
        // Holds only the facts, with no sentence in it, so that each front end can word them in
        // its own way.
        TFailure failure;
        // May point to an option that helps, such as --binary or --secret-bytes. No text ends in a
        // full stop unless the sentence itself brings one, as the code page texts do.
        std::string cli;
        // Names no option, as a window has none: "--open stops at 50000000" becomes "more than the
        // 50000000 Corvane tries". Where no option is involved, the two texts are the same.
        std::string window;
    } rows[] = {
        {{TFailureKind::TextNotUtf8, {}, 0, 0, {}, {}},
         "The message is not valid UTF-8 text; to seal bytes as they are, give them with --binary",
         "The message is not valid UTF-8 text"},
        {{TFailureKind::SecretNotUtf8, {}, 0, 0, "ApiToken", {}},
         "The secret \"ApiToken\" is not valid UTF-8 text; to seal bytes as they are, give it with --secret-bytes",
         "The secret \"ApiToken\" is not valid UTF-8 text"},
        {{TFailureKind::IterationsOverBound, "A.pas", 60000000, 50000000, {}, {}},
         "\"A.pas\" cannot be opened: its sealed header asks for 60000000 iterations; --open stops at 50000000",
         "\"A.pas\" cannot be opened: its sealed header asks for 60000000 iterations, more than the 50000000 "
         "Corvane tries"},
        {{TFailureKind::WrittenTooLarge, "A.pas", 1500, 1024, {}, {}},
         "Cannot create file \"A.pas\". It would be larger than 1 KiB, the most --open reads back; the message is "
         "too long to be sealed",
         "Cannot create file \"A.pas\". It would be larger than 1 KiB, the most Corvane reads back; the message is "
         "too long to be sealed"},
        {{TFailureKind::UpdatedTooLarge, "A.pas", 1ull << 31, 1ull << 30, {}, {}},
         "Cannot create file \"A.pas\". It would be larger than 1 GiB, the most --open reads back",
         "Cannot create file \"A.pas\". It would be larger than 1 GiB, the most Corvane reads back; the message is "
         "too long to be sealed"},
        {{TFailureKind::CannotOpen, "m.txt", 0, 0, {}, "Permission denied"},
         "Cannot open file \"m.txt\". Permission denied",
         "Cannot open file \"m.txt\". Permission denied"},
        {{TFailureKind::ChangedWhileRead, "m.txt", 0, 0, {}, {}},
         "Cannot open file \"m.txt\". The file changed while it was read",
         "Cannot open file \"m.txt\". The file changed while it was read"},
        {{TFailureKind::StdinUnreadable, {}, 0, 0, {}, "Is a directory"},
         "Cannot read standard input. Is a directory",
         "Cannot read standard input. Is a directory"},
        {{TFailureKind::CannotCreate, "sub/A.pas", 0, 0, {}, "No such file or directory"},
         "Cannot create file \"sub/A.pas\". No such file or directory",
         "Cannot create file \"sub/A.pas\". No such file or directory"},
        {{TFailureKind::WriteIncomplete, {}, 0, 0, {}, {}}, "Stream write error", "Stream write error"},
        {{TFailureKind::StdoutUnwritable, {}, 0, 0, {}, "Bad file descriptor"},
         "Cannot write to standard output. Bad file descriptor",
         "Cannot write to standard output. Bad file descriptor"},
        {{TFailureKind::MessageTooLarge, {}, 0, 390070272, {}, {}},
         "The message is larger than 372 MiB; its generated file could not be read back",
         "The message is larger than 372 MiB; its generated file could not be read back"},
        {{TFailureKind::SecretTooLarge, {}, 0, 390070272, "Big", {}},
         "The secret \"Big\" is larger than 372 MiB; its generated file could not be read back",
         "The secret \"Big\" is larger than 372 MiB; its generated file could not be read back"},
        {{TFailureKind::SecretsTooLarge, {}, 0, 390070272, "Last", {}},
         "The secrets up to \"Last\" are larger than 372 MiB together; their generated file could not be read back",
         "The secrets up to \"Last\" are larger than 372 MiB together; their generated file could not be read back"},
        {{TFailureKind::KeyTooLong, {}, 0, 65536, {}, {}},
         "The key is longer than 64 KiB; a key is a single line of text",
         "The key is longer than 64 KiB; a key is a single line of text"},
        {{TFailureKind::KeyNotUtf8, {}, 0, 0, {}, {}},
         "The key is not valid UTF-8 text",
         "The key is not valid UTF-8 text"},
        {{TFailureKind::KeyEmpty, {}, 0, 0, {}, {}}, "The key is empty", "The key is empty"},
        {{TFailureKind::SecretsOverCount, {}, 1001, 1000, {}, {}},
         "The secrets are more than 1000",
         "The secrets are more than 1000"},
        {{TFailureKind::LargerThanOurs, "Huge.pas", 0, 1ull << 30, {}, {}},
         "\"Huge.pas\" is not a file Corvane wrote: it is larger than 1 GiB",
         "\"Huge.pas\" is not a file Corvane wrote: it is larger than 1 GiB"},
        {{TFailureKind::TemplateTooLarge, "Huge.dat", 0, 1ull << 30, {}, {}},
         "Cannot open file \"Huge.dat\". The template is larger than 1 GiB",
         "Cannot open file \"Huge.dat\". The template is larger than 1 GiB"},
        {{TFailureKind::ChangedWhileSealed, {}, 0, 0, {}, {}},
         "The message changed while it was sealed; read it again",
         "The message changed while it was sealed; read it again"},
        {{TFailureKind::ChangedWhileOpened, "A.pas", 0, 0, {}, {}},
         "\"A.pas\" cannot be opened: it changed while it was read",
         "\"A.pas\" cannot be opened: it changed while it was read"},
        {{TFailureKind::KeyNotUtf16, {}, 0, 0, {}, {}},
         "The key is not valid UTF-16 text",
         "The key is not valid UTF-16 text"},
        {{TFailureKind::SetListDamaged, "Damaged.pas", 0, 0, {}, {}},
         "\"Damaged.pas\" cannot be opened: its list of secrets is damaged",
         "\"Damaged.pas\" cannot be opened: its list of secrets is damaged"},
        {{TFailureKind::MessageNotInCodePage, {}, 1252, 0, {}, {}},
         "The message holds characters that code page 1252 cannot hold.",
         "The message holds characters that code page 1252 cannot hold."},
        {{TFailureKind::KeyNotInCodePage, {}, 0, 0, {}, {}},
         "The key holds characters that the locale's encoding cannot hold.",
         "The key holds characters that the locale's encoding cannot hold."},
        {{TFailureKind::FileNameNotInCodePage, "\xC5\x82.pas", 932, 0, {}, {}},
         "Cannot create file \"\xC5\x82.pas\". The file name holds characters that code page 932 cannot hold.",
         "Cannot create file \"\xC5\x82.pas\". The file name holds characters that code page 932 cannot hold."},
        {{.kind = TFailureKind::TemplateHoldsTwo,
          .file = "both.dat",
          .name = "$MENSAJECIFRADO$",
          .other = "$MENSAJESELLADO$"},
         "The template \"both.dat\" holds both $MENSAJECIFRADO$ and $MENSAJESELLADO$; it can take only one of them",
         "The template \"both.dat\" holds both $MENSAJECIFRADO$ and $MENSAJESELLADO$; it can take only one of them"},
        {{.kind = TFailureKind::TemplateRepeats,
          .file = "twice.dat",
          .name = "$MENSAJESELLADO$",
          .holds = "a sealed message"},
         "The template \"twice.dat\" holds $MENSAJESELLADO$ more than once; a sealed message's constants can be "
         "declared only once",
         "The template \"twice.dat\" holds $MENSAJESELLADO$ more than once; a sealed message's constants can be "
         "declared only once"},
        {{.kind = TFailureKind::TemplateLacks,
          .file = "set.dat",
          .name = "$LECTURASSECRETOS$",
          .holds = "a set of secrets"},
         "The template \"set.dat\" has no $LECTURASSECRETOS$; a set of secrets needs it",
         "The template \"set.dat\" has no $LECTURASSECRETOS$; a set of secrets needs it"},
        {{.kind = TFailureKind::NotOurs, .file = "Demo.pas", .name = "SealTag", .reader = TReaderReason::NoConstant},
         "\"Demo.pas\" is not a file Corvane wrote: no constant SealTag",
         "\"Demo.pas\" is not a file Corvane wrote: no constant SealTag"},
        {{.kind = TFailureKind::NotOurs,
          .file = "Demo.pas",
          .count = 15,
          .bound = 16,
          .name = "SealIV",
          .reader = TReaderReason::NumberCount},
         "\"Demo.pas\" is not a file Corvane wrote: SealIV holds 15 numbers, not 16",
         "\"Demo.pas\" is not a file Corvane wrote: SealIV holds 15 numbers, not 16"},
        {{.kind = TFailureKind::NotOurs,
          .file = "Demo.pas",
          .count = 3,
          .bound = 4,
          .name = "T",
          .reader = TReaderReason::BlockCount},
         "\"Demo.pas\" is not a file Corvane wrote: T holds 3 blocks, not 4",
         "\"Demo.pas\" is not a file Corvane wrote: T holds 3 blocks, not 4"},
        {{.kind = TFailureKind::NotOurs,
          .file = "Demo.pas",
          .name = "T",
          .reader = TReaderReason::Unexpected,
          .line = 8,
          .byte = ',',
          .token = ")"},
         "\"Demo.pas\" is not a file Corvane wrote: T has \",\" where \")\" belongs, line 8",
         "\"Demo.pas\" is not a file Corvane wrote: T has \",\" where \")\" belongs, line 8"},
        {{.kind = TFailureKind::NotOurs,
          .file = "Demo.pas",
          .name = "T",
          .other = ")",
          .reader = TReaderReason::Unexpected,
          .line = 9,
          .byte = 0x01,
          .token = ","},
         "\"Demo.pas\" is not a file Corvane wrote: T has byte 0x01 where \",\" or \")\" belongs, line 9",
         "\"Demo.pas\" is not a file Corvane wrote: T has byte 0x01 where \",\" or \")\" belongs, line 9"},
        {{.kind = TFailureKind::NotOurs,
          .file = "Demo.pas",
          .name = "T",
          .reader = TReaderReason::NumberUnexpected,
          .line = 8,
          .byte = 0xFF},
         "\"Demo.pas\" is not a file Corvane wrote: T has byte 0xFF where a number belongs, line 8",
         "\"Demo.pas\" is not a file Corvane wrote: T has byte 0xFF where a number belongs, line 8"},
        {{.kind = TFailureKind::NotOurs,
          .file = "Demo.pas",
          .name = "SealIV",
          .reader = TReaderReason::LowerBoundNotZero,
          .line = 8},
         "\"Demo.pas\" is not a file Corvane wrote: the lower bound of SealIV is not 0, line 8",
         "\"Demo.pas\" is not a file Corvane wrote: the lower bound of SealIV is not 0, line 8"},
        {{.kind = TFailureKind::NotOurs,
          .file = "Demo.pas",
          .bound = 10,
          .name = "SealIV",
          .reader = TReaderReason::LowerBoundTooLong,
          .line = 8},
         "\"Demo.pas\" is not a file Corvane wrote: the lower bound of SealIV has more than 10 digits, line 8",
         "\"Demo.pas\" is not a file Corvane wrote: the lower bound of SealIV has more than 10 digits, line 8"},
        {{.kind = TFailureKind::NotOurs,
          .file = "Demo.pas",
          .name = "SealIV",
          .reader = TReaderReason::LowerBoundNotNumber,
          .line = 8},
         "\"Demo.pas\" is not a file Corvane wrote: the lower bound of SealIV is not a number, line 8",
         "\"Demo.pas\" is not a file Corvane wrote: the lower bound of SealIV is not a number, line 8"},
        {{.kind = TFailureKind::NotOurs,
          .file = "Demo.pas",
          .bound = 10,
          .name = "T",
          .reader = TReaderReason::BoundTooLong,
          .line = 7},
         "\"Demo.pas\" is not a file Corvane wrote: the bound of T has more than 10 digits, line 7",
         "\"Demo.pas\" is not a file Corvane wrote: the bound of T has more than 10 digits, line 7"},
        {{.kind = TFailureKind::NotOurs,
          .file = "Demo.pas",
          .name = "T",
          .reader = TReaderReason::BoundNotNumber,
          .line = 7},
         "\"Demo.pas\" is not a file Corvane wrote: the bound of T is not a number, line 7",
         "\"Demo.pas\" is not a file Corvane wrote: the bound of T is not a number, line 7"},
        {{.kind = TFailureKind::NotOurs,
          .file = "Demo.pas",
          .bound = 3,
          .name = "SealTag",
          .reader = TReaderReason::NumberTooLong,
          .line = 9},
         "\"Demo.pas\" is not a file Corvane wrote: a number of more than 3 digits in SealTag, line 9",
         "\"Demo.pas\" is not a file Corvane wrote: a number of more than 3 digits in SealTag, line 9"},
        {{.kind = TFailureKind::NotOurs,
          .file = "Demo.pas",
          .name = "T",
          .reader = TReaderReason::NumberOver255,
          .line = 10},
         "\"Demo.pas\" is not a file Corvane wrote: a number over 255 in T, line 10",
         "\"Demo.pas\" is not a file Corvane wrote: a number over 255 in T, line 10"},
        {{.kind = TFailureKind::NotOurs, .file = "Demo.pas", .name = "T", .reader = TReaderReason::CutShort},
         "\"Demo.pas\" is not a file Corvane wrote: the constant T is cut short",
         "\"Demo.pas\" is not a file Corvane wrote: the constant T is cut short"},
        {{.kind = TFailureKind::Unopenable, .file = "Demo.pas", .reader = TReaderReason::LaterVersion},
         "\"Demo.pas\" cannot be opened: its sealed header is of a later version",
         "\"Demo.pas\" cannot be opened: its sealed header is of a later version"},
        {{.kind = TFailureKind::KeyHasLineBreak},
         "The key has more than one line; give it as a single line",
         "The key has more than one line; give it as a single line"},
    };
    // Each row is checked in three ways: the command line's wording, the window's wording, and the
    // command line's wording once more by way of the exception.
    for (const auto& row : rows) {
        EXPECT_EQ(corvane::cli::FailureText(row.failure), row.cli);
        EXPECT_EQ(corvane::ui::FailureText(row.failure), row.window);
        // A failure that is thrown must come out just as one that is worded directly, so nothing
        // in it may be lost inside the exception.
        EXPECT_EQ(corvane::cli::ErrorText(corvane::TCorvaneError(row.failure)), row.cli);
    }
    // An error made from plain text has no kind to word, so its text is passed on unchanged.
    EXPECT_EQ(corvane::cli::ErrorText(corvane::TCorvaneError("as it is")), "as it is");
}

// The one table of corvane-cli's formats: every format on one line, one
// line that nothing asks for (the template's choice), and every shipped
// template it names made by the build beside corvane-cli.
TEST(CliFormatsTest, EveryFormatHasOneLineAndItsTemplatesAreBuilt)
{
    const auto lines = corvane::cli::CliFormats();
    // Counts the lines that no option asks for. There must be exactly one: with none there would
    // be no line for the template's choice, and with two it would be unclear which one that is.
    std::size_t unasked = 0;
    for (const corvane::cli::TCliFormat& line : lines) {
        unasked += line.askedBy.empty() ? 1 : 0;
    }
    EXPECT_EQ(unasked, 1u);
    // The templates are looked for beside the program and not in the current folder, so the test
    // can be started from anywhere.
    const fs::path folder = fs::path(corvane::test::CliPath()).parent_path();
    for (const corvane::TFormat* format : corvane::Formats()) {
        // A format is recognised by its address, not by its content. The table's lines must
        // therefore refer to the very objects that Formats() lists; a copy would count as 0. The
        // cast is there because count_if gives a signed number and the check compares with an
        // unsigned one.
        const std::size_t count = static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const corvane::cli::TCliFormat& line) { return &line.format() == format; }));
        // A count of 0 means a format was added without a line in the command line's table, and 2
        // means it was entered twice. The placeholder in the message tells which format it is.
        EXPECT_EQ(count, 1u) << format->Placeholder();
        // Each format needs two templates, one for a program and one for a unit.
        for (const bool unit : {false, true}) {
            const std::string_view name = corvane::cli::ShippedTemplate(*format, unit);
            // Checked on its own because an empty name joined to the folder gives the folder
            // itself, and the check below would then fail without showing that the name was
            // missing.
            EXPECT_FALSE(name.empty()) << format->Placeholder();
            // A missing file simply gives false here, and the full path is printed, so the
            // template that was not built is named.
            EXPECT_TRUE(fs::is_regular_file(folder / name)) << folder / name;
        }
    }
}

} // namespace
