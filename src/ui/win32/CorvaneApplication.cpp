// SPDX-License-Identifier: MIT
#include "CorvaneApplication.h"

#include "CorvaneError.h"
#include "ExecutablePath.h"
#include "ufrmMain.h"

#include <exception>

namespace corvane {

ui::TPathEncoding AnsiCodePagePaths()
{
    return {"\\",
            [](std::string_view text, std::size_t offset) -> std::size_t {
                return ::IsDBCSLeadByte(static_cast<BYTE>(text[offset])) ? 2 : 1;
            },
            [](std::string_view text) {
                std::string lower(text);
                if (!lower.empty()) {
                    ::CharLowerBuffA(lower.data(), static_cast<DWORD>(lower.size()));
                }
                return lower;
            }};
}

std::string ApplicationTitleFor(std::string_view executablePath)
{
    return ui::ApplicationTitleFor(executablePath, AnsiCodePagePaths());
}

TCorvaneApplication::TCorvaneApplication()
{
    // A path the ANSI code page cannot spell leaves the program untitled;
    // the window works all the same.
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
        const std::string text = ErrorBoxText(message);
        ::MessageBoxA(::GetActiveWindow(), text.c_str(), caption, MB_OK | MB_ICONERROR);
    } catch (...) {
        // Out of memory for the text: the message as it is.
        ::MessageBoxA(::GetActiveWindow(), message, caption, MB_OK | MB_ICONERROR);
    }
}

} // namespace corvane
