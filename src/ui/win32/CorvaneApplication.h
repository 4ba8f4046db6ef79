// SPDX-License-Identifier: MIT
// The program around the window: its title from the executable's name, the
// event loop, and the error box in which every failure that escapes an
// event handler is shown.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace corvane {

class TfrmMain;

// The title a program gets from its executable's path in UTF-8: the base
// name with every character after the first lower-cased as the system does
// ("C:\Tools\MyTool.exe" gives "Mytool").
std::string ApplicationTitleFor(std::string_view executablePath);

class TCorvaneApplication {
public:
    // Takes the title from the running executable's path.
    TCorvaneApplication();
    ~TCorvaneApplication();
    TCorvaneApplication(const TCorvaneApplication&) = delete;
    TCorvaneApplication& operator=(const TCorvaneApplication&) = delete;

    const std::string& Title() const noexcept { return FTitle; }

    // Runs the event loop until the main window is closed; gives the exit
    // code, 0.
    int Run(TfrmMain& mainForm);

    // The error box: the message with the full-stop rule, captioned with the
    // application title, the stop icon and one OK button, modal and owned by
    // the active window; message in UTF-8. Never throws: it is called from
    // window procedures.
    static void ShowErrorBox(const char* message) noexcept;

    // The one instance while it lives, for ShowErrorBox.
    static TCorvaneApplication* Instance() noexcept { return FInstance; }

private:
    static inline TCorvaneApplication* FInstance = nullptr;
    std::string FTitle;
};

} // namespace corvane
