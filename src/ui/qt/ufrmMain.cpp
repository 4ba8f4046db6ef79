// SPDX-License-Identifier: MIT
#include "ufrmMain.h"

#include "EncryptClick.h"
#include "WindowRules.h"
#include "WindowTexts.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace corvane {

namespace {

QRect AsQRect(const ui::TRect& rect)
{
    return {rect.left, rect.top, rect.width, rect.height};
}

ui::TSize AsSize(const QSize& size)
{
    return {size.width(), size.height()};
}

// The height of a line of text such as "0": ascent plus descent in whole
// pixels. The bounding rectangle of a string can be a pixel taller, as it
// rounds the unrounded metrics.
int TextHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

// The click runs the command as an event of its own, sent synchronously: a
// failure then leaves through the application's event dispatch alone, which
// shows it, and the button's own click handling finishes normally. Qt code
// between a throw and its catch would otherwise be left half done.
QEvent::Type CommandEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

std::string_view AsView(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt keeps a selection on screen while its window is inactive; here it shows
// only in the box that has the focus.
void HideSelectionWhileInactive(QLineEdit* edit)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    edit->setPalette(palette);
}

} // namespace

TfrmMain::TfrmMain(std::string templatePath, TAskSavePath askSavePath, const TCryptoEngines& engines, const QFont& font,
                   QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      FTemplatePath(std::move(templatePath)), FAskSavePath(std::move(askSavePath)), FEngines(engines)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(FromUtf8(ui::KWindowCaption));
    setBackgroundRole(QPalette::Button);
    setFont(font);

    // Created bottom to top of the stacking order, labels first.
    Label1 = new QLabel(FromUtf8(ui::KLabel1Text), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(FromUtf8(ui::KLabel2Text), this);
    Label2->setObjectName(QStringLiteral("Label2"));

    txtMensaje = new QLineEdit(this);
    txtMensaje->setObjectName(QStringLiteral("txtMensaje"));

    btnCifrar = new QPushButton(FromUtf8(ui::KBtnCifrarText), this);
    btnCifrar->setObjectName(QStringLiteral("btnCifrar"));
    // Enter anywhere in the window must not press it; Enter on the button
    // itself is handled in eventFilter.
    btnCifrar->setAutoDefault(false);
    btnCifrar->setDefault(false);
    btnCifrar->setFocusPolicy(Qt::StrongFocus);

    txtClave = new QLineEdit(this);
    txtClave->setObjectName(QStringLiteral("txtClave"));
    txtClave->setEchoMode(QLineEdit::Password);

    // Each label is its box's buddy, which is where a screen reader takes
    // the box's name from ("Mensaje", "Clave"; the key box also reports
    // itself as a password field and keeps its text to itself). The texts
    // hold no "&", so no access key comes with it.
    Label1->setBuddy(txtMensaje);
    Label2->setBuddy(txtClave);

    for (QLineEdit* edit : {txtMensaje, txtClave}) {
        // Qt's default of 32,767 characters would cut a pasted text short
        // without a sign.
        edit->setMaxLength(std::numeric_limits<int>::max());
        HideSelectionWhileInactive(edit);
        edit->installEventFilter(this);
    }
    btnCifrar->installEventFilter(this);

    setTabOrder(txtMensaje, btnCifrar);
    setTabOrder(btnCifrar, txtClave);
    txtMensaje->setFocus(Qt::OtherFocusReason);

    connect(btnCifrar, &QPushButton::clicked, this, &TfrmMain::SendCommandEvent);

    LayOut(TextHeight(this->font()));
}

QFont TfrmMain::DesignFont()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return DesignFont(screen != nullptr ? screen->logicalDotsPerInchY() : qreal(ui::KDesignDpi));
}

QFont TfrmMain::DesignFont(qreal dpi)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(ui::DesignFontPixels(dpi));
    return font;
}

void TfrmMain::LayOut(int textHeight)
{
    const ui::TFormLayout layout = ui::LayOutForm(textHeight, AsSize(Label1->sizeHint()), AsSize(Label2->sizeHint()));
    Label1->setGeometry(AsQRect(layout.Label1));
    Label2->setGeometry(AsQRect(layout.Label2));
    txtMensaje->setGeometry(AsQRect(layout.txtMensaje));
    btnCifrar->setGeometry(AsQRect(layout.btnCifrar));
    txtClave->setGeometry(AsQRect(layout.txtClave));
    setFixedSize(layout.client.width, layout.client.height);
}

namespace {

// A box's text in UTF-8, for a key or message: the conversion's own buffer
// wiped once copied.
platform::TSecretString SecretUtf8(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    platform::TSecretString secret(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    platform::WipeMemory(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return secret;
}

} // namespace

void TfrmMain::btnCifrarClick()
{
    ui::EncryptClick({SecretUtf8(txtMensaje->text()), [this] { return SecretUtf8(txtClave->text()); }, FTemplatePath,
                      FAskSavePath, FEngines});
}

void TfrmMain::SendCommandEvent()
{
    QEvent command(CommandEventType());
    QCoreApplication::sendEvent(this, &command);
}

bool TfrmMain::event(QEvent* event)
{
    if (event->type() == CommandEventType()) {
        btnCifrarClick();
        return true;
    }
    return QWidget::event(event);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == btnCifrar && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) != 0) {
            return false;
        }
        switch (key->key()) {
        // A button that is not auto-default passes Enter on to its window.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            btnCifrar->click();
            return true;
        // Qt's button moves the focus on arrow keys too, but mirrored in
        // right-to-left layouts and only within its group when it has one.
        case Qt::Key_Right:
        case Qt::Key_Down:
            focusNextPrevChild(true);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
            focusNextPrevChild(false);
            return true;
        default:
            return false;
        }
    }
    if ((watched == txtMensaje || watched == txtClave) && event->type() == QEvent::FocusIn) {
        // A click places the caret where it lands; a context menu closing
        // gives the focus back without it having moved.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason) {
            static_cast<QLineEdit*>(watched)->selectAll();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!FCentred && !event->spontaneous()) {
        FCentred = true;
        CentreOnPrimaryScreen();
        FCentringUntilFramed = true;
        FCentredClientPos = geometry().topLeft();
    }
}

// An X11 window manager puts its frame around the window only when it maps
// it, and tells its size a little later, so the first centring may have
// counted the client area alone. Until the frame is known the window is
// centred again at every move, resize or activation, unless it has left the
// place it was put: the window manager keeps the client area where it is
// when it adds the frame, so only the user moves it.
bool TfrmMain::FrameKnown() const
{
    const QWindow* window = windowHandle();
    return window == nullptr || !window->frameMargins().isNull();
}

void TfrmMain::RecentreWhileFrameUnknown()
{
    if (!FCentringUntilFramed || !isVisible()) {
        return;
    }
    if (geometry().topLeft() != FCentredClientPos) {
        FCentringUntilFramed = false;
        return;
    }
    if (FrameKnown()) {
        FCentringUntilFramed = false;
        CentreOnPrimaryScreen();
    }
}

void TfrmMain::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    RecentreWhileFrameUnknown();
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecentreWhileFrameUnknown();
}

void TfrmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        RecentreWhileFrameUnknown();
    }
}

// Centres the outer frame on the primary display, never letting the title
// bar leave the desktop at the top or left.
void TfrmMain::CentreOnPrimaryScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect display = screen->geometry();
    const QRect desktop = screen->virtualGeometry();
    // The frame's size from its margins: Qt may know the margins a moment
    // before it updates frameGeometry().
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    const QSize outer = size().grownBy(frame);
    const ui::TPoint centred =
        ui::CentredFramePos(AsSize(outer), {display.x(), display.y(), display.width(), display.height()},
                            {desktop.x(), desktop.y(), desktop.width(), desktop.height()});
    const QPoint framePos(centred.x, centred.y);
    // Placed by its client area: move() would go by Qt's own idea of the
    // frame, which can still be the client area alone.
    setGeometry(QRect(framePos + QPoint(frame.left(), frame.top()), size()));
}

TAskSavePath SaveFileDialogQuestion()
{
    return []() -> std::optional<std::string> {
        const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), QString(), QString(),
                                                          nullptr, QFileDialog::DontConfirmOverwrite);
        if (path.isEmpty()) {
            return std::nullopt;
        }
        const QByteArray encoded = QFile::encodeName(path);
        return std::string(AsView(encoded));
    };
}

} // namespace corvane
