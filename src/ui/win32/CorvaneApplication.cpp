// SPDX-License-Identifier: MIT
#include "CorvaneApplication.h"

#include "CorvaneError.h"
#include "ExecutablePath.h"
#include "ufrmMain.h"

#include <algorithm>
#include <exception>

namespace corvane {

namespace {

std::wstring Wide(std::string_view utf8)
{
    const int length = static_cast<int>(utf8.size());
    std::wstring wide(static_cast<std::size_t>(std::max(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0), 0)),
                      L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string Utf8(std::wstring_view wide)
{
    const int length = static_cast<int>(wide.size());
    std::string utf8(
        static_cast<std::size_t>(std::max(::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr), 0)),
        '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8;
}

} // namespace

ui::TPathEncoding SystemPaths()
{
    return {"\\",
            [](std::string_view text, std::size_t offset) -> std::size_t {
                // UTF-8: a lead byte tells its character's length.
                const auto byte = static_cast<unsigned char>(text[offset]);
                return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            },
            [](std::string_view text) {
                std::wstring lower = Wide(text);
                if (!lower.empty()) {
                    ::CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
                }
                return Utf8(lower);
            }};
}

std::string ApplicationTitleFor(std::string_view executablePath)
{
    return ui::ApplicationTitleFor(executablePath, SystemPaths());
}

TCorvaneApplication::TCorvaneApplication()
{
    // A path the system cannot tell leaves the program untitled; the
    // window works all the same.
    try {
        FTitle = ApplicationTitleFor(platform::ExecutablePath());
    } catch (const std::exception&) {
        FTitle.clear();
    }
    FInstance = this;
}

TCorvaneApplication::~TCorvaneApplication()
{
    FInstance = nullptr;
}

int TCorvaneApplication::Run(TfrmMain& mainForm)
{
    mainForm.Show();
    MSG msg{};
    for (;;) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            break;
        }
        if (mainForm.HandleDialogKey(msg)) {
            continue;
        }
        // The dialog manager still moves nothing itself (HandleDialogKey
        // took those keys) but keeps the keyboard cues and control
        // notifications of a dialog.
        if (::IsWindow(mainForm.Handle()) && ::IsDialogMessageW(mainForm.Handle(), &msg)) {
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // Closing is the only way out, and it always ends well.
    return 0;
}

void TCorvaneApplication::ShowErrorBox(const char* message) noexcept
{
    const char* caption = FInstance != nullptr ? FInstance->FTitle.c_str() : "";
    try {
        const std::wstring text = Wide(ErrorBoxText(message));
        ::MessageBoxW(::GetActiveWindow(), text.c_str(), Wide(caption).c_str(), MB_OK | MB_ICONERROR);
    } catch (...) {
        // Out of memory for the text: the message as it is.
        ::MessageBoxA(::GetActiveWindow(), message, caption, MB_OK | MB_ICONERROR);
    }
}

} // namespace corvane
