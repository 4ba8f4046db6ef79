// SPDX-License-Identifier: MIT
#include "Console.h"

#include "Files.h"
#include "FileError.h"
#include "Interrupts.h"
#include "WideText.h"

#include <windows.h>

#include <atomic>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace corvane::platform {
namespace {

// The console input whose echo is off, for the control handler (a thread of
// its own) to put back: set after the mode it guards has been saved.
std::atomic<HANDLE> ConsoleInput{INVALID_HANDLE_VALUE};
std::atomic<HANDLE> ConsoleOutput{INVALID_HANDLE_VALUE};
DWORD SavedInputMode = 0;

void WriteToConsole(HANDLE output, std::wstring_view text) noexcept
{
    DWORD written = 0;
    ::WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void RestoreConsoleNow() noexcept
{
    if (const HANDLE input = ConsoleInput.load(); input != INVALID_HANDLE_VALUE) {
        ::SetConsoleMode(input, SavedInputMode);
        WriteToConsole(ConsoleOutput.load(), L"\r\n");
    }
}

} // namespace

void UseBinaryStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool StandardInputIsTerminal() noexcept
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<TSecretString> AskOnTerminalWithoutEcho(std::string_view prompt, std::size_t maxBytes)
{
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const HANDLE input =
        ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const HANDLE output =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    // Puts the console back and closes it on every way out.
    struct TConsole {
        HANDLE input;
        HANDLE output;
        bool echoHidden = false;
        DWORD saved = 0;
        ~TConsole()
        {
            if (echoHidden) {
                ::SetConsoleMode(input, saved);
                detail::UnregisterTerminalRestore();
                ConsoleInput = INVALID_HANDLE_VALUE;
            }
            if (output != INVALID_HANDLE_VALUE) {
                WriteToConsole(output, L"\r\n");
                ::CloseHandle(output);
            }
            ::CloseHandle(input);
        }
    } console{input, output};

    if (::GetConsoleMode(input, &console.saved)) {
        SavedInputMode = console.saved;
        ConsoleOutput = output;
        ConsoleInput = input;
        detail::RegisterTerminalRestore(RestoreConsoleNow);
        const DWORD silent =
            (console.saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
        console.echoHidden = ::SetConsoleMode(input, silent) != 0;
        if (!console.echoHidden) {
            detail::UnregisterTerminalRestore();
            ConsoleInput = INVALID_HANDLE_VALUE;
        }
    }
    if (output != INVALID_HANDLE_VALUE) {
        WriteToConsole(output, win32::WideFromUtf8(prompt));
    }

    // Read as UTF-16 and handed on in UTF-8, for the caller to refuse what
    // the ANSI code page cannot hold: the console's own code page is
    // usually the OEM one.
    TSecretWideString line;
    wchar_t buffer[256];
    // The key passes through the buffer: wiped on every way out.
    struct TWipeBuffer {
        wchar_t (&buffer)[256];
        ~TWipeBuffer() { WipeMemory(buffer, sizeof buffer); }
    } wipeBuffer{buffer};
    for (;;) {
        DWORD got = 0;
        ::SetLastError(ERROR_SUCCESS);
        if (!::ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &got, nullptr)) {
            win32::ThrowFileError(::GetLastError());
        }
        if (got == 0 && ::GetLastError() == ERROR_OPERATION_ABORTED) {
            // Ctrl-C: the control handler is ending the process; a key cut
            // short must not be used meanwhile.
            win32::ThrowFileError(ERROR_OPERATION_ABORTED);
        }
        const std::wstring_view piece(buffer, got);
        const std::size_t end = piece.find_first_of(L"\r\n");
        line.append(piece.substr(0, std::min(end, maxBytes + 1 - std::min(line.size(), maxBytes + 1))));
        if (got == 0 || end != std::wstring_view::npos) {
            return win32::Utf8FromWide<TSecretString>(line);
        }
    }
}

} // namespace corvane::platform
