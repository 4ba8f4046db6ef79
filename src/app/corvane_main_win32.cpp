// SPDX-License-Identifier: MIT
// The window program on Windows: one native window, closed to end, always
// with exit code 0.
#include "CorvaneApplication.h"
#include "EnginePolicy.h"
#include "ExecutablePath.h"
#include "SecretMemory.h"
#include "Template.h"
#include "ufrmMain.h"

#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <string>

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/)
{
    // The layout scales itself to the display's resolution, so the system
    // must not stretch the window's bitmap instead (the manifest says so
    // too, for systems that read it).
    ::SetProcessDPIAware();
    corvane::platform::KeepMemoryPrivate();
    // The controls of the common-controls version the manifest asks for.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    corvane::TCorvaneApplication application;

    // The template lies beside the executable. Where the path cannot be
    // told, the window still opens and every click names the missing file.
    std::string templatePath;
    try {
        templatePath = corvane::TemplatePathFor(corvane::platform::ExecutablePath());
    } catch (const std::exception&) {
        templatePath = corvane::TemplatePathFor("corvane.exe");
    }

    try {
        corvane::TfrmMain frmMain(templatePath, corvane::SaveFileDialogQuestion(), corvane::EnginesFromEnvironment());
        return application.Run(frmMain);
    } catch (const std::exception& error) {
        // The system refused the window itself: nothing to carry on with.
        corvane::TCorvaneApplication::ShowErrorBox(error.what());
        return 1;
    }
}
