// SPDX-License-Identifier: MIT
#include "CorvaneApplication.h"

#include "CorvaneError.h"
#include "ExecutablePath.h"
#include "Paths.h"
#include "WideText.h"
#include "ufrmMain.h"

#include <exception>

namespace corvane {

std::string ApplicationTitleFor(std::string_view executablePath)
{
    std::wstring title = platform::win32::WideFromUtf8(platform::TitleBaseName(executablePath));
    // The first character whole, a surrogate pair included.
    const std::size_t first = title.size() > 1 && IS_HIGH_SURROGATE(title.front()) ? 2 : 1;
    if (title.size() > first) {
        ::CharLowerBuffW(title.data() + first, static_cast<DWORD>(title.size() - first));
    }
    return platform::win32::Utf8FromWide(title);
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
        const std::wstring text = platform::win32::WideFromUtf8(ErrorBoxText(message));
        ::MessageBoxW(::GetActiveWindow(), text.c_str(), platform::win32::WideFromUtf8(caption).c_str(),
                      MB_OK | MB_ICONERROR);
    } catch (...) {
        // Out of memory for the text: the message as it is.
        ::MessageBoxA(::GetActiveWindow(), message, caption, MB_OK | MB_ICONERROR);
    }
}

} // namespace corvane
