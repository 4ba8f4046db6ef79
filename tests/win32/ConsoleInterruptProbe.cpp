// SPDX-License-Identifier: MIT
// Interrupts a program from inside its console, as a user's Ctrl-C or
// Ctrl-Break does, and reads the console back afterwards
// (tests/win32_console_interrupt_test.sh):
//   ConsoleInterruptProbe.exe EVENT WHEN RESULT_FILE PROGRAM [ARGUMENT...]
// EVENT is ctrl-c or ctrl-break; WHEN is "prompt" (once the program has
// turned the console's echo off) or "write:PATTERN" (once a file matching
// PATTERN holds some bytes). The program runs in this console; the probe
// itself lets the event pass. RESULT_FILE gets the lines "event sent" (or
// "event refused ERROR", "never reached"), "status 0x..." (the program's
// exit code) and "echo 0|1" (ENABLE_ECHO_INPUT of the console's input
// afterwards).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

BOOL WINAPI LetItPass(DWORD) noexcept
{
    return TRUE;
}

bool EchoOn(HANDLE input)
{
    DWORD mode = 0;
    return ::GetConsoleMode(input, &mode) && (mode & ENABLE_ECHO_INPUT) != 0;
}

bool HoldsBytes(const wchar_t* pattern)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::FindClose(search);
    return found.nFileSizeLow != 0 || found.nFileSizeHigh != 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 5) {
        std::fputs("usage: ConsoleInterruptProbe.exe ctrl-c|ctrl-break prompt|write:PATTERN RESULT PROGRAM...\n",
                   stderr);
        return 2;
    }
    const DWORD event = std::wcscmp(argv[1], L"ctrl-break") == 0 ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
    const std::wstring when = argv[2];
    std::wstring command;
    for (int i = 4; i < argc; ++i) {
        command += (i > 4 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    }
    ::SetConsoleCtrlHandler(LetItPass, TRUE);
    const HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);

    // A process group of its own is what Ctrl-Break is sent to on Windows;
    // Ctrl-C to a group is not delivered there, so it goes to the whole
    // console (group 0), which this probe lets pass.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const DWORD flags = event == CTRL_BREAK_EVENT ? CREATE_NEW_PROCESS_GROUP : 0;
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                          &process)) {
        std::fprintf(stderr, "cannot start the program: error %lu\n", ::GetLastError());
        return 2;
    }

    bool reached = false;
    for (int waited = 0; waited < 30000 && !reached; ++waited) {
        if (::WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) {
            break;
        }
        if (when == L"prompt") {
            reached = !EchoOn(input);
        } else if (when.rfind(L"write:", 0) == 0) {
            reached = HoldsBytes(when.c_str() + 6);
        }
    }
    std::string sent = "never reached";
    if (reached) {
        const DWORD group = event == CTRL_BREAK_EVENT ? process.dwProcessId : 0;
        sent = ::GenerateConsoleCtrlEvent(event, group) ? "event sent"
                                                        : "event refused " + std::to_string(::GetLastError());
    }
    if (sent != "event sent" || ::WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);

    FILE* result = _wfopen(argv[3], L"wb");
    if (result == nullptr) {
        return 2;
    }
    std::fprintf(result, "%s\nstatus 0x%08lx\necho %d\n", sent.c_str(), status, EchoOn(input) ? 1 : 0);
    std::fclose(result);
    return 0;
}
