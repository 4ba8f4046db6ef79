// SPDX-License-Identifier: MIT
// The window program: one window, closed to end, with exit code 0. --help
// and --version are answered without a display; with no display at all it
// says so and exits with 1.
#include "CorvaneApplication.h"
#include "EnginePolicy.h"
#include "SecretMemory.h"
#include "Template.h"
#include "ufrmMain.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr const char* Usage =
    "Usage: corvane [Qt options]\n"
    "       corvane --help | --version\n"
    "\n"
    "Opens the window that encrypts a message into a Pascal source file. It\n"
    "accepts the standard options of Qt applications, such as -platform NAME.\n"
    "For build scripts, use corvane-cli. More in corvane(1).\n";

// 0 once all of text is on standard output, 1 when it is not (a full disk,
// a closed output).
int Print(std::string_view text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) != 0 || !written) {
        std::fputs("corvane: cannot write to standard output\n", stderr);
        return 1;
    }
    return 0;
}

bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Qt aborts when its platform finds no display; this sees the common case
// first: no platform asked for and neither an X nor a Wayland display.
bool HasNoDisplay(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "-platform" || std::string_view(argv[i]) == "--platform") {
            return false;
        }
    }
    return !IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char* argv[])
{
    corvane::platform::KeepMemoryPrivate();
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            return Print(Usage);
        }
        if (argument == "--version") {
            return Print("corvane " CORVANE_VERSION "\n");
        }
    }
    if (HasNoDisplay(argc, argv)) {
        std::fputs("corvane: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)\n", stderr);
        return 1;
    }

    corvane::TCorvaneApplication application(argc, argv);

    // The template lies beside the executable itself, symbolic links resolved.
    const QByteArray executable = QFile::encodeName(QCoreApplication::applicationFilePath());
    corvane::TfrmMain frmMain(
        corvane::TemplatePathFor(std::string_view(executable.constData(), static_cast<std::size_t>(executable.size()))),
        corvane::SaveFileDialogQuestion(), corvane::EnginesFromEnvironment());
    frmMain.show();

    return application.exec();
}
