// SPDX-License-Identifier: MIT
#include "CorvaneApplication.h"

#include "CorvaneError.h"
#include "Paths.h"

#include <QMessageBox>

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace corvane {

QString ApplicationTitleFor(const QString& executablePath)
{
    const QByteArray path = executablePath.toUtf8();
    const std::string_view name =
        platform::TitleBaseName(std::string_view(path.constData(), static_cast<std::size_t>(path.size())));
    const QString title = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // The first character whole, a surrogate pair included.
    const qsizetype first = title.size() > 1 && title.front().isHighSurrogate() ? 2 : 1;
    return title.left(first) + title.mid(first).toLower();
}

TCorvaneApplication::TCorvaneApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Only the name: a display name would be appended to every window's
    // caption by the X11 and Wayland integrations.
    setApplicationName(ApplicationTitleFor(applicationFilePath()));
    setDesktopFileName(QStringLiteral("corvane"));
}

bool TCorvaneApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorBox(error.what());
        return true;
    }
}

void TCorvaneApplication::ShowErrorBox(std::string_view message)
{
    const std::string text = ErrorBoxText(message);
    QMessageBox box(QMessageBox::Critical, applicationName(),
                    QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok,
                    activeWindow());
    // File names in messages may hold "<" or "&".
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace corvane
