// SPDX-License-Identifier: MIT
#include "CorvaneApplication.h"

#include "CorvaneError.h"
#include "WindowRules.h"

#include <QMessageBox>

#include <cstddef>
#include <exception>
#include <string>

namespace corvane {

namespace {

// A character's length in bytes from its UTF-8 lead byte.
std::size_t Utf8CharacterLength(std::string_view text, std::size_t offset)
{
    const auto lead = static_cast<unsigned char>(text[offset]);
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString ApplicationTitleFor(const QString& executablePath)
{
    // The shared rule on the path in UTF-8, which any QString has.
    const ui::TPathEncoding utf8{"/", Utf8CharacterLength, [](std::string_view text) {
                                     return FromUtf8(text).toLower().toStdString();
                                 }};
    const QByteArray path = executablePath.toUtf8();
    return FromUtf8(ui::ApplicationTitleFor(std::string_view(path.constData(), static_cast<std::size_t>(path.size())),
                                            utf8));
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
