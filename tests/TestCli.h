// SPDX-License-Identifier: MIT
// corvane-cli run as a build script would run it: where the tests find it,
// a scratch folder to run it in (CliTest), the declaration the tests most
// often expect, and for the POSIX tests that start it themselves an
// environment without CORVANE_KEY and a wait status in words.
#pragma once

#include "ExecutablePath.h"
#include "TestFiles.h"
#include "TestProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace corvane::test {

// corvane-cli where the build puts it, seen from this test program.
inline std::string CliPath()
{
    return (std::filesystem::path(platform::ExecutablePath()).parent_path() / CORVANE_CLI_FROM_TESTS)
        .lexically_normal()
        .string();
}

class CliTest : public TScratchFolderTest {
protected:
    // Runs corvane-cli in the test folder with the given standard input (a
    // file, never a terminal) and CORVANE_KEY set only when key is given.
    // Its output comes back with LF line ends, checked to be CR LF on Windows.
    TRun Run(const std::vector<std::string>& arguments, const std::string& input = "",
             const std::optional<std::string>& key = std::nullopt)
    {
        TRun run = RunProgram(CliPath(), arguments, folder_, input, {{"CORVANE_KEY", key}});
        run.out = LinesWithLf(run.out);
        run.err = LinesWithLf(run.err);
        return run;
    }
};

// The two-block declaration of "Hello from Corvane, 20" under "secret",
// checked against openssl enc -aes-256-cbc -nopad.
inline const std::string HelloDeclaration =
    "T: array[0..1] of TAESState = (\n"
    "((170,204,118,127),(65,246,66,139),(15,55,72,251),(147,163,207,118)),\n"
    "((157,132,109,175),(138,74,207,244),(251,42,183,124),(148,182,10,192)));\n";

// The least a set template holds: its four placeholders in a unit.
inline constexpr const char* SetTemplate =
    "unit $NOMBREPROGRAMA$;\ninterface\ntype\n  T$NOMBREPROGRAMA$ = record\n"
    "    $CAMPOSSECRETOS$\n  end;\nimplementation\nconst\n  $MENSAJESELLADO$\n"
    "begin\n  $LECTURASSECRETOS$\nend.\n";

#ifndef _WIN32
// The environment of this process without CORVANE_KEY, plus key when given.
inline std::vector<std::string> ChildEnvironment(const std::optional<std::string>& key)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "CORVANE_KEY=", 12) != 0) {
            environment.emplace_back(*variable);
        }
    }
    if (key) {
        environment.push_back("CORVANE_KEY=" + *key);
    }
    return environment;
}

// The argv or envp of execve over strings that outlive it.
inline std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// A wait status in words, for a failure's message.
inline std::string DescribeStatus(std::optional<int> status)
{
    if (!status) {
        return "still running";
    }
    if (WIFSIGNALED(*status)) {
        return std::string("killed by ") + strsignal(WTERMSIG(*status));
    }
    return "exit status " + std::to_string(WEXITSTATUS(*status));
}
#endif

} // namespace corvane::test
