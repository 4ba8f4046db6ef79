// SPDX-License-Identifier: MIT
// The main window: a box for the message, a box for the key and the button
// that turns the two into a generated Pascal source file.
#pragma once

#include "SourceGenerator.h"

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <optional>
#include <string>

class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QMoveEvent;
class QResizeEvent;
class QShowEvent;

namespace corvane {

class TfrmMain : public QWidget {
    Q_OBJECT

public:
    // Every click reads templatePath anew, asks askSavePath where the
    // result goes and encrypts with engines. The layout is designed for
    // DesignFont(); any other font scales it by the font's text height.
    TfrmMain(std::string templatePath, TAskSavePath askSavePath, const TCryptoEngines& engines,
             const QFont& font = DesignFont(), QWidget* parent = nullptr);

    // Tahoma 8 pt (11 pixels at 96 pixels per inch), or the platform's
    // sans-serif face where Tahoma is missing.
    static QFont DesignFont();
    // The same at the given display resolution in pixels per inch.
    static QFont DesignFont(qreal dpi);

    // Owned by the window, which is their Qt parent.
    QLineEdit* txtMensaje = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* btnCifrar = nullptr;
    QLineEdit* txtClave = nullptr;
    QLabel* Label2 = nullptr;

public slots:
    // Lets every failure through to the application's event dispatch, which
    // shows it; the texts of both boxes are left as they are.
    void btnCifrarClick();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SendCommandEvent();
    void LayOut(int textHeight);
    void CentreOnPrimaryScreen();
    bool FrameKnown() const;
    void RecentreWhileFrameUnknown();

    std::string FTemplatePath;
    TAskSavePath FAskSavePath;
    TCryptoEngines FEngines;
    bool FCentred = false;
    bool FCentringUntilFramed = false;
    QPoint FCentredClientPos;
};

// The question the program asks: the standard save-file dialog with no
// caption, filter, suffix, folder or name, which replaces an existing file
// without asking. Gives the chosen path in the file system's encoding.
TAskSavePath SaveFileDialogQuestion();

} // namespace corvane
