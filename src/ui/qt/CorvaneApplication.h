// SPDX-License-Identifier: MIT
// The application object: names the program after its executable and shows
// every failure that escapes an event handler in the error box.
#pragma once

#include <QApplication>
#include <QString>

#include <string_view>

namespace corvane {

// The title a program gets from its executable's path: the file name up to
// its first ".", with every character after the first in lower case
// ("/usr/bin/MyTool.bin" gives "Mytool").
QString ApplicationTitleFor(const QString& executablePath);

class TCorvaneApplication : public QApplication {
    Q_OBJECT

public:
    // The application name becomes the title of the running executable.
    TCorvaneApplication(int& argc, char** argv);

    // Qt lets no exception cross its event loop: a std::exception from the
    // handler of one event ends up here, is shown, and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;

    // Modal box with the error icon and one OK button, owned by the active
    // window, captioned with the application title.
    static void ShowErrorBox(std::string_view message);
};

} // namespace corvane
