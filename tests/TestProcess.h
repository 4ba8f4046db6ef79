// SPDX-License-Identifier: MIT
// Runs a program as a build script would: in a given folder, without a
// terminal (standard input from a file, no controlling terminal or
// console), output and error captured, and some environment variables set
// or removed.
#pragma once

#include "TestFiles.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with its standard streams tied to three files in the given folder, waits for it
// to end, then reads back what it wrote and deletes the files. Files, unlike pipes, cannot fill up
// and block the program while the caller waits. The Windows and POSIX branches each build a
// command line and an environment from the same arguments and changes. The file names are fixed,
// so two runs at the same time need different folders.
extern char** environ;
#endif

namespace corvane::test {

// A program that did not start has status -1 and the reason in err.
struct TRun {
    // Stays -1 when the program could not be started. On POSIX a program killed by a signal gives
    // 128 plus the signal's number, so signal 9 gives 137.
    int status = -1;
    std::string out;
    std::string err;
};

// A variable to set, or with no value to remove.
struct TEnvironmentChange {
    std::string name;
    std::optional<std::string> value;
};

namespace detail {

#ifdef _WIN32
inline std::wstring Wide(const std::string& ansi)
{
    std::wstring wide(ansi.size(), L'\0');
    // A byte yields at most one UTF-16 unit, so the byte count is room enough and the result is
    // then cut to length. For empty text the call returns 0 and the result stays empty.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                                             static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(length));
    return wide;
}

// One argument as the C runtime's command-line parser splits it again:
// quoted when it holds blanks or quotes, backslashes doubled before a quote.
inline std::wstring QuotedArgument(const std::wstring& argument)
{
    // An empty argument needs its quotes too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote. One backslash and a quote become three
        // backslashes and the quote: two for the backslash, one to escape the quote. Before any
        // other character the run is copied as it is.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows, so backslashes at the end are doubled; otherwise the last would
    // escape that quote.
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

inline HANDLE InheritableFile(const std::filesystem::path& path, DWORD access, DWORD disposition)
{
    // The TRUE makes the handle inheritable; without it the child could not use the file as a
    // standard stream.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// This process's environment with the changes made, as CreateProcessW takes it.
inline std::wstring EnvironmentBlock(const std::vector<TEnvironmentChange>& changes)
{
    std::wstring block;
    wchar_t* const strings = ::GetEnvironmentStringsW();
    // The strings lie one after another, each with its own terminator, and an empty one ends the
    // list.
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring variable = entry;
        bool changed = false;
        for (const TEnvironmentChange& change : changes) {
            // With the "=" included, a change to PATH leaves PATHEXT alone. The comparison ignores
            // case, as Windows does for variable names.
            const std::wstring prefix = Wide(change.name) + L"=";
            changed = changed || (variable.size() >= prefix.size() &&
                                  ::_wcsnicmp(variable.c_str(), prefix.c_str(), prefix.size()) == 0);
        }
        if (!changed) {
            block += variable + L'\0';
        }
    }
    ::FreeEnvironmentStringsW(strings);
    // The old entries are already gone, so each new value is the only one of its name, and a
    // change without a value leaves the variable removed.
    for (const TEnvironmentChange& change : changes) {
        if (change.value) {
            block += Wide(change.name + "=" + *change.value) + L'\0';
        }
    }
    return block + L'\0';
}
#endif

} // namespace detail

inline TRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& folder, const std::string& input,
                       const std::vector<TEnvironmentChange>& changes = {})
{
    namespace fs = std::filesystem;
    const fs::path in = folder / ".stdin", out = folder / ".stdout", err = folder / ".stderr";
    WriteFile(in, input);
    TRun run;
    std::string startError; // why the program did not start, if it did not
#ifdef _WIN32
    std::wstring commandLine = detail::QuotedArgument(detail::Wide(program));
    for (const std::string& argument : arguments) {
        commandLine += L" " + detail::QuotedArgument(detail::Wide(argument));
    }
    std::wstring environment = detail::EnvironmentBlock(changes);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = detail::InheritableFile(in, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = detail::InheritableFile(out, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = detail::InheritableFile(err, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                         CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, environment.data(), folder.c_str(), &startup,
                         &process)) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        ::GetExitCodeProcess(process.hProcess, &status);
        run.status = static_cast<int>(status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    } else {
        startError = "CreateProcessW failed with error " + std::to_string(::GetLastError());
    }
    for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        ::CloseHandle(handle);
    }
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    std::vector<std::string> argumentCopies = arguments;
    argumentCopies.insert(argumentCopies.begin(), program);
    std::vector<char*> argv;
    for (auto& argument : argumentCopies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        bool changed = false;
        for (const TEnvironmentChange& change : changes) {
            changed = changed || std::strncmp(*variable, (change.name + "=").c_str(), change.name.size() + 1) == 0;
        }
        if (!changed) {
            environment.emplace_back(*variable);
        }
    }
    for (const TEnvironmentChange& change : changes) {
        if (change.value) {
            environment.push_back(change.name + "=" + *change.value);
        }
    }
    std::vector<char*> envp;
    for (auto& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID); // leaves the terminal of whoever runs the tests
    pid_t pid = 0;
    if (const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
        error == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        startError = std::string("posix_spawn failed: ") + std::strerror(error);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
#endif
    run.out = ReadFile(out);
    run.err = startError.empty() ? ReadFile(err) : program + ": " + startError;
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return run;
}

// Text that a program wrote as this system's text lines, with LF line ends
// as the tests' expectations have them. On Windows every line must end in
// CR LF: a bare LF is a failure of the test that reads it.
inline std::string LinesWithLf(const std::string& text)
{
#ifdef _WIN32
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays in the text for the test to
        // see.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a line ended by LF alone at byte " << i << " of:\n" << text;
        }
        lines += text[i];
    }
    return lines;
#else
    return text;
#endif
}

} // namespace corvane::test
