// corvane-cli run as a build script would run it.
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

struct TRun {
    int status = -1;
    std::string out;
    std::string err;
};

class CliTest : public corvane::test::TScratchFolderTest {
protected:
    // Runs corvane-cli in the test folder with the given standard input (a
    // file, never a terminal) and CORVANE_KEY set only when key is given.
    TRun Run(std::vector<std::string> arguments, const std::string& input = "",
             const std::optional<std::string>& key = std::nullopt)
    {
        const fs::path in = folder_ / ".stdin", out = folder_ / ".stdout", err = folder_ / ".stderr";
        WriteFile(in, input);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());

        arguments.insert(arguments.begin(), CORVANE_CLI);
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable) {
            if (std::strncmp(*variable, "CORVANE_KEY=", 12) != 0) {
                environment.emplace_back(*variable);
            }
        }
        if (key) {
            environment.push_back("CORVANE_KEY=" + *key);
        }
        std::vector<char*> envp;
        for (auto& variable : environment) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);

        pid_t pid = 0;
        TRun run;
        if (posix_spawn(&pid, CORVANE_CLI, &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        run.out = ReadFile(out);
        run.err = ReadFile(err);
        fs::remove(in);
        fs::remove(out);
        fs::remove(err);
        return run;
    }
};

// The two-block declaration of "Hello from Corvane, 20" under "secret",
// checked against openssl enc -aes-256-cbc -nopad.
const std::string HelloDeclaration =
    "T: array[0..1] of TAESState = (\n"
    "((170,204,118,127),(65,246,66,139),(15,55,72,251),(147,163,207,118)),\n"
    "((157,132,109,175),(138,74,207,244),(251,42,183,124),(148,182,10,192)));\n";

TEST_F(CliTest, DeclarationFromEveryKeySource)
{
    WriteFile(folder_ / "msg.txt", "Hello from Corvane, 20\n");
    WriteFile(folder_ / "key.txt", "secret\n");

    const TRun runs[] = {
        Run({"--declaration", "-m", "Hello from Corvane, 20", "-k", "key.txt"}),
        Run({"--declaration", "-f", "msg.txt", "-k", "-"}, "secret\r\n"),
        Run({"--declaration", "-f", "-"}, "  Hello from Corvane, 20  ", "secret"),
        Run({"--declaration", "-f", "msg.txt", "-k", "key.txt"}, "", "ignored when -k is given"),
    };
    for (const TRun& run : runs) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, HelloDeclaration);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(CliTest, NothingToEncryptExitsOneWithTheReason)
{
    WriteFile(folder_ / "blank.txt", " \t\r\n");
    struct {
        std::vector<std::string> arguments;
        std::optional<std::string> key;
        std::string message;
    } const cases[] = {
        {{"--declaration", "-m", " "}, "secret", "corvane-cli: nothing to encrypt: the message is empty\n"},
        {{"--declaration", "-f", "blank.txt"}, "", "corvane-cli: nothing to encrypt: the message is empty\n"},
        {{"--declaration", "-m", "text"}, " \n", "corvane-cli: nothing to encrypt: the key is empty\n"},
        {{"--declaration", "-m", "text", "-k", "blank.txt"}, std::nullopt,
         "corvane-cli: nothing to encrypt: the key is empty\n"},
    };
    for (const auto& c : cases) {
        const TRun run = Run(c.arguments, "", c.key);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CliTest, UsageErrorsExitTwoAndHelpExitsZero)
{
    const std::vector<std::vector<std::string>> misuses = {
        {},
        {"--declaration"},
        {"--declaration", "-m", "a", "-f", "b"},
        {"--declaration", "-f", "-", "-k", "-"},
        {"--declaration", "-m", "a", "--key", "k"},
        {"--declaration", "-m"},
        {"--declaration", "-m", "a", "-m", "b"},
        {"--declaration", "-o", "Demo", "-m", "a"},
        {"--declaration", "-t", "x.dat", "-m", "a"},
        {"--declaration", "--unit", "-m", "a"},
        {"--unit", "-m", "a"},
        {"-o", "Demo", "--unit", "-t", "x.dat", "-m", "a"},
        {"--declaration", "-m", "a"}, // no key: no -k, no CORVANE_KEY, no terminal
    };
    for (const auto& arguments : misuses) {
        const TRun run = Run(arguments);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(arguments);
        EXPECT_TRUE(run.err.starts_with("corvane-cli: ")) << run.err;
        EXPECT_NE(run.err.find("\nUsage: corvane-cli --declaration"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }

    const TRun help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: corvane-cli --declaration (-m TEXT | -f FILE) [-k FILE]\n"));
    EXPECT_EQ(help.err, "");

    const TRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "corvane-cli " CORVANE_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST_F(CliTest, UnreadableInputNamesThePathAndReason)
{
    const TRun run = Run({"--declaration", "-f", "nowhere.txt"}, "", "secret");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "corvane-cli: Cannot open file \"nowhere.txt\". No such file or directory.\n");
}

TEST_F(CliTest, WritesTheSourceFromTheTemplate)
{
    WriteFile(folder_ / "my.dat", "program $NOMBREPROGRAMA$;\nconst $MENSAJECIFRADO$\nend.\n");
    const TRun run = Run({"-o", "Demo.txt", "-t", "my.dat", "-m", "Hello from Corvane, 20"}, "", "secret");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(ReadFile(folder_ / "Demo.pas"),
              "program Demo;\r\nconst T: array[0..1] of TAESState = (\r\n"
              "((170,204,118,127),(65,246,66,139),(15,55,72,251),(147,163,207,118)),\r\n"
              "((157,132,109,175),(138,74,207,244),(251,42,183,124),(148,182,10,192)));\r\nend.\r\n");

    // Without -t the template beside corvane-cli is the one the window uses.
    const TRun shipped = Run({"-o", "sub.dir/Shipped", "-m", "x"}, "", "k");
    EXPECT_EQ(shipped.status, 1);
    EXPECT_EQ(shipped.err, "corvane-cli: Cannot create file \"sub.dir/Shipped.pas\". No such file or directory.\n");
    const TRun defaults = Run({"-o", "Shipped", "-m", "x"}, "", "k");
    EXPECT_EQ(defaults.status, 0) << defaults.err;
    const std::string shippedSource = ReadFile(folder_ / "Shipped.pas");
    EXPECT_NE(shippedSource.find("program Shipped;\r\n"), std::string::npos);
    EXPECT_NE(shippedSource.find("T: array[0..0] of TAESState = (\r\n(("), std::string::npos);

    // --unit takes the unit template beside corvane-cli instead.
    const TRun unit = Run({"-o", "Secret", "--unit", "-m", "x"}, "", "k");
    EXPECT_EQ(unit.status, 0) << unit.err;
    const std::string unitSource = ReadFile(folder_ / "Secret.pas");
    EXPECT_NE(unitSource.find("\r\nunit Secret;\r\n"), std::string::npos);
    EXPECT_NE(unitSource.find("function DecryptMessage(const Key: AnsiString): AnsiString;\r\n"), std::string::npos);
    EXPECT_NE(unitSource.find("T: array[0..0] of TAESState = (\r\n(("), std::string::npos);
}

TEST_F(CliTest, FailuresPrintTheErrorBoxMessageAndKeepTheOldOutput)
{
    const TRun missing = Run({"-o", "Demo", "-t", "absent.dat", "-m", "x"}, "", "k");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "corvane-cli: Cannot open file \"absent.dat\". No such file or directory.\n");
    EXPECT_FALSE(fs::exists(folder_ / "Demo.pas"));

    // A full disk, as a file-size limit that the child inherits.
    WriteFile(folder_ / "big.dat", std::string(64 * 1024, 'x') + "\n$MENSAJECIFRADO$\n");
    WriteFile(folder_ / "Demo.pas", "previous");
    TRun full;
    {
        const corvane::test::TFileSizeLimit limit(8192);
        full = Run({"-o", "Demo", "-t", "big.dat", "-m", "x"}, "", "k");
    }

    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "corvane-cli: Stream write error.\n");
    EXPECT_EQ(ReadFile(folder_ / "Demo.pas"), "previous");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Demo.pas", "big.dat"}));
}

} // namespace
