// SPDX-License-Identifier: MIT
// The window program: one window, closed to end, always with exit code 0.
#include "CorvaneApplication.h"
#include "GeneratedSource.h"
#include "ufrmMain.h"

#include <QFile>

#include <string_view>

int main(int argc, char* argv[])
{
    corvane::TCorvaneApplication application(argc, argv);

    // The template lies beside the executable itself, symbolic links resolved.
    const QByteArray executable = QFile::encodeName(QCoreApplication::applicationFilePath());
    corvane::TfrmMain frmMain(
        corvane::TemplatePathFor(std::string_view(executable.constData(), static_cast<std::size_t>(executable.size()))),
        corvane::SaveFileDialogQuestion());
    frmMain.show();

    return application.exec();
}
