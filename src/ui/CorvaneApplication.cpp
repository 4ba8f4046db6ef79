#include "CorvaneApplication.h"

#include "CorvaneError.h"

#include <QMessageBox>

#include <exception>

namespace corvane {

QString ApplicationTitleFor(const QString& executablePath)
{
    QString title = executablePath.mid(executablePath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = title.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        title.truncate(dot);
    }
    if (title.isEmpty()) {
        return title;
    }
    // The first character stays whole, a surrogate pair included.
    const qsizetype first = title.at(0).isHighSurrogate() && title.size() > 1 ? 2 : 1;
    return title.left(first) + title.mid(first).toLower();
}

TCorvaneApplication::TCorvaneApplication(int& argc, char** argv)
    : QApplication(argc, argv)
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
