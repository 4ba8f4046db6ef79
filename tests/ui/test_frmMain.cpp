// SPDX-License-Identifier: MIT
#include "CorvaneApplication.h"
#include "CorvaneError.h"
#include "TestEngines.h"
#include "TestGolden.h"
#include "ufrmMain.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

using corvane::TfrmMain;

namespace {

// The caption of every error box: the title rule applied to this test's
// own executable, UiWindowTests.
const QString KApplicationTitle = QStringLiteral("Uiwindowtests");

// The golden files Demo.pas and Long.pas are this template filled
// (tests/make_golden.py holds the same text).
const QByteArray KTemplate = "program $NOMBREPROGRAMA$;\nconst\n  $mensajeCifrado$\nbegin\nend.\n";

// The text a message box's label puts on the screen. A label shows rich
// text without its tags and with its entities resolved, and takes a text
// that merely looks like markup for rich text unless told otherwise.
QString ShownText(const QMessageBox& box)
{
    // QMessageBox keeps this label to itself, so the object name Qt gives it is the one way in.
    // Should that name change, the text returned below fails the caller's comparison with a
    // readable reason instead of a null dereference.
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr) {
        return QStringLiteral("(no label)");
    }
    const Qt::TextFormat format = label->textFormat();
    QTextDocument document;
    // Follows the choice QLabel makes: AutoText turns into rich text when mightBeRichText() says
    // so. A label that took "a &amp; b<br>c.dat" for markup gives "a & b", a line break and
    // "c.dat" here, which no longer equals the text the box was given.
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
        document.setHtml(label->text());
    } else if (format == Qt::MarkdownText) {
        document.setMarkdown(label->text());
    } else {
        return label->text();
    }
    return document.toPlainText();
}

// "" when the file holds the golden file's bytes; else where they part.
std::string DifferenceFromGolden(const QString& path, const char* golden)
{
    // Opened without QIODevice::Text, so CR LF pairs reach the comparison as they lie on disk. A
    // file that cannot be opened gives a non-empty result as well, and the callers' check for an
    // empty difference then fails with that message.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "cannot read " + path.toStdString();
    }
    return corvane::test::ByteDifference(file.readAll().toStdString(), corvane::test::GoldenFile(golden));
}

// What the independent reader of the sealed format makes of a file under a
// key: its exit status (1: wrong key), the message and what it says on
// standard error; nullopt without python3 or the openssl command it runs.
struct TOpenedSealed {
    // Stays -1 when there is no exit status to report, because the key file could not be written
    // or the reader did not end normally. The helper's own explanation then stands in the field
    // for standard error.
    int exitCode = -1;
    QByteArray message;
    QByteArray said;
};

// Hands the key over in a file, key.txt in the scratch folder, and runs the reader script with
// "open", the sealed file and that key file. Two kinds of failure are kept apart: nullopt means
// the tools are not there, and the caller may skip; a result with status -1 means something broke,
// and the test should fail. A caller that passes the fixture's folder as scratch finds key.txt in
// later listings of it.
std::optional<TOpenedSealed> OpenSealed(const QString& path, const QString& key, const QDir& scratch)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
        return std::nullopt;
    }
    QFile keyFile(scratch.filePath(QStringLiteral("key.txt")));
    // The file has to start out empty, since one test calls this twice with the same folder: the
    // first key takes 8 bytes in UTF-8 and the second, "clave", takes 5, so an old tail of 3 bytes
    // would make a different key.
    if (!keyFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || keyFile.write(key.toUtf8()) < 0) {
        return TOpenedSealed{-1, {}, "cannot write the key file"};
    }
    // Closing flushes QFile's buffer. The reader is another process and would otherwise find an
    // empty or partial key.
    keyFile.close();
    QProcess reader;
    reader.start(QStringLiteral("python3"),
                 {QStringLiteral(CORVANE_SEALED_REFERENCE), QStringLiteral("open"), path, keyFile.fileName()});
    // A program that was found but does not start counts as a missing tool, not as a failure.
    if (!reader.waitForStarted()) {
        return std::nullopt;
    }
    // Up to 60 seconds for the reader. The exit code means something only after a normal exit, so
    // a crash is reported as status -1 and is not mistaken for the reader's verdict on the key.
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit) {
        return TOpenedSealed{-1, {}, "the reader did not finish"};
    }
    return TOpenedSealed{reader.exitCode(), reader.readAllStandardOutput(), reader.readAllStandardError()};
}

// Makes a folder the working folder while it lives.
class TWorkingFolder {
public:
    // The old folder is read in the initializer, before the body changes it; the other way round
    // the destructor would "restore" the new folder. The working folder belongs to the whole
    // process, so two of these objects must end in the reverse order of their making.
    explicit TWorkingFolder(const QString& folder) : FSaved(QDir::currentPath()) { QDir::setCurrent(folder); }
    // A copy would set the saved folder a second time, at whatever moment it happened to be
    // destroyed.
    TWorkingFolder(const TWorkingFolder&) = delete;
    TWorkingFolder& operator=(const TWorkingFolder&) = delete;
    // Being a destructor, it also runs when a failed QCOMPARE returns early from the test.
    // Declared after a fixture, the object goes first, so the process has left the scratch folder
    // by the time QTemporaryDir removes it.
    ~TWorkingFolder() { QDir::setCurrent(FSaved); }

private:
    QString FSaved;
};

// Closes every message box that becomes the active modal widget while it
// lives, keeping what each one showed. Without it a box the test did not
// expect would block the test for good.
class TModalBoxCloser {
public:
    // Values copied out of a box, because the box is closed before the test looks at them. The
    // text is what the program set, while shown is what ShownText() finds on the screen; the two
    // differ when the text was taken for markup.
    struct TSeen {
        QString caption;
        QString text;
        QString shown;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    // A modal box holds up the code that opened it but runs an event loop of its own, and the
    // timer fires inside that loop. That is how a mouseClick() that ends in an error box comes
    // back to the test. The object must exist before the click that may open a box.
    TModalBoxCloser()
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { CloseActiveBox(); });
        FTimer.start(10);
    }

    // One entry for each box closed, in the order they were closed. Tests that expect no box check
    // that it is empty.
    QList<TSeen> seen;

private:
    void CloseActiveBox()
    {
        // The cast gives null for other modal widgets as well as for none. A file dialog is
        // therefore left alone, which saveQuestionAsksStandardDialog() relies on: its own timer
        // deals with the dialog while this one watches for boxes on top of it.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        // Recorded before the click below, since closing the box lets its owner go on and destroy
        // it.
        seen.append({box->windowTitle(), box->text(), ShownText(*box), box->icon(), box->standardButtons()});
        // A box without an Ok button, such as a question with Yes and No, is closed as cancelled.
        // Nothing is agreed to on the test's behalf, so a question about replacing a file ends as
        // refused.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else {
            box->done(QMessageBox::Cancel);
        }
    }

    QTimer FTimer;
};

// A window over a scratch folder holding the template, whose save question
// is counted and answered by `answer`.
struct TFixture {
    // The path is set even when no template is written, so the window is given the name of a file
    // that does not exist and a test can call WriteTemplate() later. The window is built here but
    // not shown. Its callback holds the fixture's address, so a fixture must stay where it was
    // made.
    explicit TFixture(bool withTemplate = true, const QString& templateName = QStringLiteral("corvane.dat"))
    {
        templatePath = dir.filePath(templateName);
        if (withTemplate) {
            WriteTemplate();
        }
        window = std::make_unique<TfrmMain>(
            QFile::encodeName(templatePath).toStdString(),
            [this] {
                // Counted before the answer is fetched, so a question whose answer throws is
                // counted too; failureShowsErrorBoxAndWindowCarriesOn() expects 1 in that case.
                // The member is looked up at each call, which lets a test replace the answer long
                // after the window was built.
                ++questionsAsked;
                return answer();
            },
            corvane::test::FastestEngines());
    }

    // The Qt Test macros need a function without a return value and, on failure, return from this
    // function alone: the test is marked as failed but its body carries on. The file is flushed
    // and closed when the QFile goes out of scope.
    void WriteTemplate() const
    {
        QFile file(templatePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(KTemplate), KTemplate.size());
    }

    // False when the window has not become active before Qt's time limit. Callers wrap it in
    // QVERIFY, because QApplication::focusWidget() is null without an active window and the focus
    // checks would then fail for the wrong reason.
    bool ShowActive() const
    {
        window->show();
        return QTest::qWaitForWindowActive(window.get());
    }

    // Replaces what the boxes hold and may be called before the window is shown. It is const
    // because it changes the window the fixture points to, not the fixture.
    void SetTexts(const QString& message, const QString& key) const
    {
        window->txtMensaje->setText(message);
        window->txtClave->setText(key);
    }

    // The key goes to the native window and not to a chosen widget, so Qt passes it to whichever
    // control has the focus, as it does with a real key press. The window must have been shown
    // first: windowHandle() is null until then.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }

    // Hidden files too: a stray ".pas" or temporary file shows.
    QStringList FilesBesideTemplate() const
    {
        // Sorted by name with capitals first, as QDir::Name heeds letter case. That is why the
        // expected list in clickWritesGeneratedSource() has "Demo.pas" before "corvane.dat".
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // First member, hence destroyed last: the folder is removed after the window is gone.
    QTemporaryDir dir;
    QString templatePath;
    int questionsAsked = 0;
    // No answer stands for a cancelled question, so a test that merely counts questions writes no
    // file.
    std::function<std::optional<std::string>()> answer = [] { return std::nullopt; };
    // Last member, hence destroyed first, while the counter and the answer its callback uses still
    // exist.
    std::unique_ptr<TfrmMain> window;
};

// An empty name stands for no focus at all, for instance while no window of the program is active.
// Comparing names rather than pointers makes a failure say which control had the focus.
QString FocusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QString();
}

// Whatever is not "txtMensaje" gives the key box, so a misspelt name in a data row goes unnoticed
// here.
QLineEdit* EditNamed(const TfrmMain& window, const QString& name)
{
    return name == QLatin1String("txtMensaje") ? window.txtMensaje : window.txtClave;
}

} // namespace

// Qt Test runs each private slot as a test of its own; a slot with the same name plus _data runs
// first and supplies the rows. Most tests go the same way: make a fixture, fill the boxes, show
// the window, set up a TModalBoxCloser, press or click, then compare the count of questions, the
// boxes seen and the files left in the folder. A fresh fixture for each row keeps rows from
// affecting one another.
class TestFrmMain : public QObject {
    Q_OBJECT

private slots:
    void opensEmptyWithFocusInMessageBox()
    {
        TFixture f;
        QVERIFY(f.ShowActive());

        QCOMPARE(FocusName(), QStringLiteral("txtMensaje"));
        QVERIFY(f.window->txtMensaje->text().isEmpty());
        QVERIFY(f.window->txtClave->text().isEmpty());
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Corvane - https://corvane.example.org"));
        QCOMPARE(f.window->txtClave->echoMode(), QLineEdit::Password);
        // Equal minimum and maximum sizes are how a window that cannot be resized shows itself.
        QCOMPARE(f.window->minimumSize(), f.window->maximumSize());
        QVERIFY(!(f.window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // 8 points at the 96 pixels per inch of the offscreen screen.
        QCOMPARE(f.window->font().pixelSize(), 11);
    }

    void tabOrderWrapsAround_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QStringList>("focusAfterEachPress");

        // Three controls take the focus, so the third press is back at the start and the fourth
        // shows that the round begins again. Both rows count on the window opening with the focus
        // in txtMensaje.
        QTest::newRow("Tab") << Qt::KeyboardModifiers(Qt::NoModifier)
                             << QStringList{"btnCifrar", "txtClave", "txtMensaje", "btnCifrar"};
        QTest::newRow("Shift+Tab") << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                   << QStringList{"txtClave", "btnCifrar", "txtMensaje", "txtClave"};
    }

    void tabOrderWrapsAround()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QStringList, focusAfterEachPress);
        TFixture f;
        QVERIFY(f.ShowActive());

        QStringList seen;
        for (qsizetype i = 0; i < focusAfterEachPress.size(); ++i) {
            // Shift+Tab is sent as Key_Tab with the Shift modifier, and the window has to treat
            // that as a step backwards.
            f.Press(Qt::Key_Tab, modifiers);
            seen << FocusName();
        }
        QCOMPARE(seen, focusAfterEachPress);
    }

    void arrowKeys_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QString>("focusAfter");

        // On the button, Right and Down go to the next control in tab order, Left and Up to the
        // one before. It is not a matter of position: the key box lies to the left of the button,
        // yet Right leads to it.
        QTest::newRow("Right on the button") << "btnCifrar" << Qt::Key_Right << "txtClave";
        QTest::newRow("Down on the button") << "btnCifrar" << Qt::Key_Down << "txtClave";
        QTest::newRow("Left on the button") << "btnCifrar" << Qt::Key_Left << "txtMensaje";
        QTest::newRow("Up on the button") << "btnCifrar" << Qt::Key_Up << "txtMensaje";
        // In the edit boxes the arrows belong to the text cursor, and the focus must stay where it
        // is.
        QTest::newRow("Right in the key box") << "txtClave" << Qt::Key_Right << "txtClave";
        QTest::newRow("Down in the message box") << "txtMensaje" << Qt::Key_Down << "txtMensaje";
        QTest::newRow("Up in the key box") << "txtClave" << Qt::Key_Up << "txtClave";
    }

    void arrowKeys()
    {
        QFETCH(QString, start);
        QFETCH(Qt::Key, key);
        QFETCH(QString, focusAfter);
        TFixture f;
        f.SetTexts(QStringLiteral("hola"), QStringLiteral("clave"));
        QVERIFY(f.ShowActive());
        QWidget* startWidget = f.window->findChild<QWidget*>(start);
        startWidget->setFocus();
        // Lets events run until the focus has arrived; a key sent too early would go to the
        // control that had it before.
        QTRY_VERIFY(startWidget->hasFocus());

        f.Press(key);
        QCOMPARE(FocusName(), focusAfter);
        // Moving the focus with an arrow must not press the button on the way.
        QCOMPARE(f.questionsAsked, 0);
    }

    void editBoxSelectsAllOnlyWhenReachedByKeyboard_data()
    {
        QTest::addColumn<QString>("target");
        // Each row carries the action that brings the focus to the box, so a single test body
        // serves keyboard, mouse and window activation.
        QTest::addColumn<std::function<void(const TFixture&)>>("reach");
        QTest::addColumn<bool>("selectsAll");

        // The lambda is wrapped in std::function by hand because a row's value must have exactly
        // the type its column was declared with, and a bare lambda has a type of its own.
        QTest::newRow("Tab") << "txtClave"
                             << std::function<void(const TFixture&)>([](const TFixture& f) { f.Press(Qt::Key_Tab); })
                             << true;
        QTest::newRow("Shift+Tab") << "txtMensaje" << std::function<void(const TFixture&)>([](const TFixture& f) {
            f.Press(Qt::Key_Tab, Qt::ShiftModifier);
        }) << true;
        QTest::newRow("arrow from the button")
            << "txtClave" << std::function<void(const TFixture&)>([](const TFixture& f) { f.Press(Qt::Key_Down); })
            << true;
        QTest::newRow("mouse click") << "txtMensaje" << std::function<void(const TFixture&)>([](const TFixture& f) {
            QTest::mouseClick(f.window->txtMensaje, Qt::LeftButton, Qt::NoModifier,
                              f.window->txtMensaje->rect().center());
        }) << false;
        // A right click leaves the selection alone and opens the context
        // menu, so a select-all on mouse focus would stay on screen.
        QTest::newRow("right click") << "txtClave" << std::function<void(const TFixture&)>([](const TFixture& f) {
            QTest::mouseClick(f.window->txtClave, Qt::RightButton, Qt::NoModifier, f.window->txtClave->rect().center());
            // A popup left open would keep taking the input meant for the window. Where no menu
            // came up there is nothing to close.
            if (QWidget* menu = QApplication::activePopupWidget()) {
                menu->close();
            }
        }) << false;
        QTest::newRow("window activated again")
            << "txtClave" << std::function<void(const TFixture&)>([](const TFixture& f) {
                   // The click first puts the focus in the box without a selection, so a selection
                   // found at the end can come only from the window being activated again.
                   QTest::mouseClick(f.window->txtClave, Qt::LeftButton, Qt::NoModifier,
                                     f.window->txtClave->rect().center());
                   // Takes the activation away for a moment and dies at the end of the lambda,
                   // after the fixture's window has been confirmed active again. A QVERIFY that
                   // fails in here leaves the lambda, not the test.
                   QWidget other;
                   other.show();
                   QVERIFY(QTest::qWaitForWindowActive(&other));
                   f.window->activateWindow();
                   QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
               })
            << true;
    }

    void editBoxSelectsAllOnlyWhenReachedByKeyboard()
    {
        QFETCH(QString, target);
        QFETCH(std::function<void(const TFixture&)>, reach);
        QFETCH(bool, selectsAll);
        TFixture f;
        f.SetTexts(QStringLiteral("un mensaje largo"), QStringLiteral("secreto"));
        QVERIFY(f.ShowActive());
        // The button is next to both boxes in tab order: one Tab reaches txtClave, one Shift+Tab
        // reaches txtMensaje. Starting there also means that neither box enters the test with the
        // focus already in it.
        f.window->btnCifrar->setFocus();
        QTRY_VERIFY(f.window->btnCifrar->hasFocus());

        reach(f);
        QLineEdit* edit = EditNamed(*f.window, target);
        QTRY_VERIFY(edit->hasFocus());
        // With "secreto" in the key box a full selection is 7 characters long, with "un mensaje
        // largo" in the message box 16; the mouse rows expect 0. Both texts must be non-empty, or
        // the two outcomes would look alike.
        QCOMPARE(edit->selectionLength(), selectsAll ? edit->text().size() : 0);
    }

    void keysOnButtonRunCommand_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

        QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::NoModifier);
        // The keypad's Enter has a key code of its own and comes with the keypad modifier, so it
        // is tested apart from Return.
        QTest::newRow("keypad Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
        QTest::newRow("Space") << Qt::Key_Space << Qt::KeyboardModifiers(Qt::NoModifier);
    }

    void keysOnButtonRunCommand()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        TFixture f;
        f.SetTexts(QStringLiteral("hola"), QStringLiteral("clave"));
        QVERIFY(f.ShowActive());
        f.window->btnCifrar->setFocus();
        QTRY_VERIFY(f.window->btnCifrar->hasFocus());
        TModalBoxCloser boxes;

        f.Press(key, modifiers);
        // Exactly one question shows that the key ran the command, and did so once although both a
        // press and a release were sent. The fixture's default answer cancels, so the command ends
        // there with neither a file nor a box.
        QCOMPARE(f.questionsAsked, 1);
        QVERIFY(boxes.seen.isEmpty());
    }

    void keysThatRunNothing_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

        QTest::newRow("Return in message box")
            << "txtMensaje" << Qt::Key_Return << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("keypad Enter in key box")
            << "txtClave" << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
        QTest::newRow("Escape in message box")
            << "txtMensaje" << Qt::Key_Escape << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("Escape on the button") << "btnCifrar" << Qt::Key_Escape << Qt::KeyboardModifiers(Qt::NoModifier);
    }

    void keysThatRunNothing()
    {
        QFETCH(QString, focused);
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        TFixture f;
        f.SetTexts(QStringLiteral("hola"), QStringLiteral("clave"));
        QVERIFY(f.ShowActive());
        QWidget* focusedWidget = f.window->findChild<QWidget*>(focused);
        focusedWidget->setFocus();
        QTRY_VERIFY(focusedWidget->hasFocus());
        TModalBoxCloser boxes;

        f.Press(key, modifiers);
        // That nothing happens cannot be waited for, so late events get 50 ms to show up. The box
        // closer looks every 10 ms, which leaves it time to catch a box.
        QTest::qWait(50);
        QCOMPARE(f.questionsAsked, 0);
        QVERIFY(boxes.seen.isEmpty());
        // Escape would close a window that behaves like a dialog; here it must stay open with
        // focus and texts untouched.
        QVERIFY(f.window->isVisible());
        QVERIFY(focusedWidget->hasFocus());
        QCOMPARE(f.window->txtMensaje->text(), QStringLiteral("hola"));
        QCOMPARE(f.window->txtClave->text(), QStringLiteral("clave"));
    }

    void blankInputsEndSilently_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("key");

        QTest::newRow("both empty") << ""
                                    << "";
        QTest::newRow("message empty") << ""
                                       << "clave";
        QTest::newRow("key empty") << "hola"
                                   << "";
        // Blanks and tabs alone count as an empty input, in either box.
        QTest::newRow("message only blanks") << "   "
                                             << "clave";
        QTest::newRow("key only blanks and a tab") << "hola"
                                                   << " \t ";
    }

    void blankInputsEndSilently()
    {
        QFETCH(QString, message);
        QFETCH(QString, key);
        TFixture f;
        f.SetTexts(message, key);
        QVERIFY(f.ShowActive());
        TModalBoxCloser boxes;

        QTest::mouseClick(f.window->btnCifrar, Qt::LeftButton);
        // No question, no box and no new file: the inputs are checked before the user is asked
        // where to save. The texts compared at the end show that the blanks are not stripped from
        // the boxes themselves.
        QCOMPARE(f.questionsAsked, 0);
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(f.FilesBesideTemplate(), QStringList{"corvane.dat"});
        QCOMPARE(f.window->txtMensaje->text(), message);
        QCOMPARE(f.window->txtClave->text(), key);
    }

    // A key that no one-line prompt could take back is refused before any
    // question, in the error box; the boxes keep their texts.
    void keyOfTwoLinesShowsTheErrorBox()
    {
        TFixture f;
        f.SetTexts(QStringLiteral("hola"), QStringLiteral("cla\nve"));
        QVERIFY(f.ShowActive());
        TModalBoxCloser boxes;

        QTest::mouseClick(f.window->btnCifrar, Qt::LeftButton);
        // QCOMPARE returns on a mismatch, so front() below is not reached with an empty list. The
        // other tests that look into a box keep the same order.
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.front().text, QStringLiteral("The key has more than one line; give it as a single line."));
        QCOMPARE(boxes.seen.front().icon, QMessageBox::Critical);
        QCOMPARE(f.questionsAsked, 0);
        QCOMPARE(f.FilesBesideTemplate(), QStringList{"corvane.dat"});
        QCOMPARE(f.window->txtClave->text(), QStringLiteral("cla\nve"));
    }

    void clickWritesGeneratedSource()
    {
        // Non-ASCII text shows the boxes reach the command in UTF-8.
        const QString message = QString::fromUtf8("  Nos vemos al amanecer, señor  ");
        const QString key = QString::fromUtf8("contraseña");
        TFixture f;
        f.SetTexts(message, key);
        // The chosen name ends in .txt, but the file expected below is Demo.pas: the command puts
        // its own extension in place of the given one. Paths are handed over as file-system bytes,
        // which encodeName() makes from the QString.
        const std::string chosen = QFile::encodeName(f.dir.filePath(QStringLiteral("Demo.txt"))).toStdString();
        f.answer = [&] { return std::optional<std::string>(chosen); };
        QVERIFY(f.ShowActive());
        TModalBoxCloser boxes;

        QTest::mouseClick(f.window->btnCifrar, Qt::LeftButton);
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(f.questionsAsked, 1);
        // The whole folder is compared, so a Demo.txt or a temporary file left behind would fail
        // the test as surely as a missing Demo.pas.
        QCOMPARE(f.FilesBesideTemplate(), (QStringList{"Demo.pas", "corvane.dat"}));

        const std::string difference = DifferenceFromGolden(f.dir.filePath(QStringLiteral("Demo.pas")), "Demo.pas");
        QVERIFY2(difference.empty(), difference.c_str());

        // The boxes keep the text as typed, outer blanks included, whatever the command did with
        // its own copy.
        QCOMPARE(f.window->txtMensaje->text(), message);
        QCOMPARE(f.window->txtClave->text(), key);
    }

    // A sealed template beside the program makes a sealed file, from text
    // in any script: read back by the independent reader with the key, and
    // refused with another.
    void sealedTemplateMakesASealedFile()
    {
        const QString message = QString::fromUtf8("  Привет, señor €  ");
        const QString key = QString::fromUtf8("ключ");
        TFixture f;
        QFile sealedTemplate(f.templatePath);
        // Overwrites the plain template the fixture has just written. The window already exists at
        // this point, so the test also depends on the template being read when the button is
        // clicked and not when the window is made.
        QVERIFY(sealedTemplate.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The placeholder is $MensajeSellado$ where KTemplate has $mensajeCifrado$; it is the
        // template that decides which form is written, as the window and the click are the same in
        // both tests.
        sealedTemplate.write("program $NOMBREPROGRAMA$;\nconst\n$MensajeSellado$\nbegin\nend.\n");
        // Closed before the click, so that the command finds the whole text on disk.
        sealedTemplate.close();
        f.SetTexts(message, key);
        const std::string chosen = QFile::encodeName(f.dir.filePath(QStringLiteral("Sealed.txt"))).toStdString();
        f.answer = [&] { return std::optional<std::string>(chosen); };
        QVERIFY(f.ShowActive());
        TModalBoxCloser boxes;

        QTest::mouseClick(f.window->btnCifrar, Qt::LeftButton);
        QVERIFY(boxes.seen.isEmpty());
        QFile output(f.dir.filePath(QStringLiteral("Sealed.pas")));
        QVERIFY(output.open(QIODevice::ReadOnly));
        const QByteArray written = output.readAll();
        // Only the beginning is compared: the program name taken from the chosen file, the
        // template's LF turned into CR LF, and the first bytes of the header array. What follows
        // is left to the independent reader.
        QVERIFY(written.startsWith("program Sealed;\r\nconst\r\nSealHeader: array[0..24] of Byte = (67,86,83,49,84,"));

        const auto opened = OpenSealed(output.fileName(), key, QDir(f.dir.path()));
        // The checks above have run by now, so even a machine without the tools tests that the
        // file was written and how it begins.
        if (!opened) {
            QSKIP("python3 and openssl are needed to read the file back");
        }
        QVERIFY2(opened->exitCode == 0, opened->said.constData());
        // The two blanks at each end of the typed message are gone: it is trimmed before it is
        // sealed.
        QCOMPARE(opened->message, QByteArray("Привет, señor €"));
        const auto wrongKey = OpenSealed(output.fileName(), QStringLiteral("clave"), QDir(f.dir.path()));
        QCOMPARE(wrongKey->exitCode, 1);
        // The status alone would not settle it, since Python also exits with 1 after an uncaught
        // exception. The message shows that the reader did reject the key.
        QCOMPARE(wrongKey->said, QByteArray("Wrong key.\n"));
    }

    void cancelledQuestionWritesNothing_data()
    {
        QTest::addColumn<bool>("emptyAnswer");

        QTest::newRow("no answer") << false;
        QTest::newRow("empty path") << true;
    }

    void cancelledQuestionWritesNothing()
    {
        QFETCH(bool, emptyAnswer);
        TFixture f;
        // In the other row the fixture's default answer stays in place, which is no answer at all.
        if (emptyAnswer) {
            f.answer = [] { return std::optional<std::string>(""); };
        }
        f.SetTexts(QStringLiteral("hola"), QStringLiteral("clave"));
        QVERIFY(f.ShowActive());
        TModalBoxCloser boxes;
        // A file written to a relative path by mistake (".pas" for the
        // empty path) would land in the working folder: make it this one.
        const TWorkingFolder here(f.dir.path());

        QTest::mouseClick(f.window->btnCifrar, Qt::LeftButton);
        // The question must have been asked, or the empty folder listing would prove nothing about
        // cancelling.
        QCOMPARE(f.questionsAsked, 1);
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(f.FilesBesideTemplate(), QStringList{"corvane.dat"});
    }

    // Qt's line edits stop at 32,767 characters by default, which would cut
    // a pasted text short without a sign.
    void longPastedTextsAreEncryptedWhole_data()
    {
        QTest::addColumn<bool>("throughClipboard");

        QTest::newRow("inserted") << false;
        QTest::newRow("pasted from the clipboard") << true;
    }

    void longPastedTextsAreEncryptedWhole()
    {
        QFETCH(bool, throughClipboard);
        QString message;
        QString key;
        // Numbering the pieces makes them differ, so a lost, repeated or misplaced piece changes
        // the result. Both loops go beyond 32,767 characters, 40,000 for the message and 33,000
        // for the key. The golden file Long.pas was made from these same texts; a change to the
        // pieces or the limits needs a new golden file.
        for (int i = 0; message.size() < 40000; ++i) {
            message += QStringLiteral("line %1 of a long message; ").arg(i);
        }
        for (int i = 0; key.size() < 33000; ++i) {
            key += QStringLiteral("k%1-").arg(i);
        }
        TFixture f;
        const std::string chosen = QFile::encodeName(f.dir.filePath(QStringLiteral("Long"))).toStdString();
        f.answer = [&] { return std::optional<std::string>(chosen); };
        QVERIFY(f.ShowActive());
        TModalBoxCloser boxes;

        // The boxes are filled through insert() and paste(), the ways typed and pasted text comes
        // in, and not through SetTexts().
        for (const auto& [edit, text] :
             {std::pair{f.window->txtMensaje, message}, std::pair{f.window->txtClave, key}}) {
            edit->setFocus();
            if (throughClipboard) {
                QGuiApplication::clipboard()->setText(text);
                // Some platforms drop or alter what is put on the clipboard. Checking it first
                // keeps such a platform from looking like a fault of the edit box.
                if (QGuiApplication::clipboard()->text() != text) {
                    QSKIP("this platform's clipboard does not keep the text");
                }
                edit->paste();
            } else {
                edit->insert(text);
            }
            // Checks the length box by box, so a shortened text is reported here and not as a
            // puzzling difference in the generated file.
            QCOMPARE(edit->text().size(), text.size());
        }
        QTest::mouseClick(f.window->btnCifrar, Qt::LeftButton);
        QVERIFY(boxes.seen.isEmpty());

        const std::string difference = DifferenceFromGolden(f.dir.filePath(QStringLiteral("Long.pas")), "Long.pas");
        QVERIFY2(difference.empty(), difference.c_str());
    }

    // The offscreen platform knows the frame from the start; the window's
    // outer edge, frame included, is what must be centred.
    void windowComesUpCentredOnThePrimaryScreen()
    {
        TFixture f;
        QVERIFY(f.ShowActive());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Compares the left margin with the right and the top with the bottom. One pixel is
        // allowed for an odd difference: a frame 401 wide on a screen 1024 wide stands at 311,
        // which leaves 311 on the left and 312 on the right.
        const auto centred = [&] {
            const QRect outer = f.window->frameGeometry();
            return std::abs(outer.left() - screen.left() - (screen.right() - outer.right())) <= 1 &&
                   std::abs(outer.top() - screen.top() - (screen.bottom() - outer.bottom())) <= 1;
        };
        // Tried again until it holds, since a window may get its final place only after it is
        // shown.
        QTRY_VERIFY2(centred(), qPrintable(QStringLiteral("frame at %1,%2 size %3x%4 on a screen of %5x%6")
                                               .arg(f.window->frameGeometry().x())
                                               .arg(f.window->frameGeometry().y())
                                               .arg(f.window->frameGeometry().width())
                                               .arg(f.window->frameGeometry().height())
                                               .arg(screen.width())
                                               .arg(screen.height())));
        // Guards the check above: it would mean little if the frame did not enclose the window.
        QVERIFY(f.window->frameGeometry().contains(f.window->geometry()));
    }

    // File names in messages may hold "<" or "&"; the box must show them as
    // typed, not as markup.
    void errorBoxShowsFileNamesAsTyped_data()
    {
        QTest::addColumn<QString>("templateName");

        QTest::newRow("tags and an ampersand") << "<b>&x</b>.dat";
        QTest::newRow("an entity and a line break tag") << "a &amp; b<br>c.dat";
    }

    void errorBoxShowsFileNamesAsTyped()
    {
        QFETCH(QString, templateName);
        // Without a template the command fails on opening it, and that puts the awkward file name
        // into the error text.
        TFixture f(false, templateName);
        f.SetTexts(QStringLiteral("hola"), QStringLiteral("clave"));
        QVERIFY(f.ShowActive());
        TModalBoxCloser boxes;

        QTest::mouseClick(f.window->btnCifrar, Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), 1);
        const TModalBoxCloser::TSeen& box = boxes.seen.front();
        // Makes sure first that the name went into the message unescaped. Escaping it would make
        // the box text differ from the path, even if the screen looked right.
        QVERIFY2(box.text.startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(f.templatePath)),
                 qPrintable(box.text));
        QCOMPARE(box.shown, box.text);
    }

    void failureShowsErrorBoxAndWindowCarriesOn_data()
    {
        QTest::addColumn<bool>("withTemplate");
        QTest::addColumn<std::function<std::optional<std::string>()>>("failingAnswer");
        QTest::addColumn<QString>("boxText");

        using TAnswer = std::function<std::optional<std::string>()>;
        // Makes an answer that throws the given message from inside the save question, so the
        // error passes through the window's own code on its way to the box. The lambda keeps only
        // the pointer, which is enough for string literals.
        const auto throwing = [](const char* message) {
            return TAnswer([message]() -> std::optional<std::string> { throw corvane::TCorvaneError(message); });
        };

        // The generator's message ends in the system's error text, which
        // depends on the locale; only its frame is fixed.
        QTest::newRow("missing template") << false << TAnswer() << QString();
        // A full stop is added when the last character's code is above that of "." itself. So "l"
        // gets one, "." does not, and "?" does too, which gives the odd-looking "full?." in the
        // third of these rows.
        QTest::newRow("message ending in a letter") << true << throwing("Disk is full") << "Disk is full.";
        QTest::newRow("message ending in a full stop") << true << throwing("Disk is full.") << "Disk is full.";
        QTest::newRow("message ending in a question mark")
            << true << throwing("Is the disk full?") << "Is the disk full?.";
        // An exception from outside the program's own error class must reach the same box, with
        // its what() text treated by the same rule.
        QTest::newRow("not a command error")
            << true << TAnswer([]() -> std::optional<std::string> { throw std::bad_alloc(); }) << "std::bad_alloc.";
    }

    void failureShowsErrorBoxAndWindowCarriesOn()
    {
        QFETCH(bool, withTemplate);
        QFETCH(std::function<std::optional<std::string>()>, failingAnswer);
        QFETCH(QString, boxText);
        TFixture f(withTemplate);
        // The row for the missing template holds an empty function, which must not be put in place
        // of the default answer: calling an empty std::function throws.
        if (failingAnswer) {
            f.answer = failingAnswer;
        }
        f.SetTexts(QStringLiteral("hola"), QStringLiteral("clave"));
        QVERIFY(f.ShowActive());
        TModalBoxCloser boxes;

        QTest::mouseClick(f.window->btnCifrar, Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), 1);
        const TModalBoxCloser::TSeen& box = boxes.seen.front();
        QCOMPARE(box.caption, KApplicationTitle);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // With a template the failure comes from the question, so it was asked once. Without one
        // the command stops before it asks.
        if (withTemplate) {
            QCOMPARE(box.text, boxText);
            QCOMPARE(f.questionsAsked, 1);
        } else {
            const QString frame = QStringLiteral("Cannot open file \"%1\". ").arg(f.templatePath);
            // At least one character must stand between the fixed frame and the closing full stop,
            // so the system's reason is really there even though its wording is not compared.
            QVERIFY2(box.text.startsWith(frame) && box.text.size() > frame.size() + 1, qPrintable(box.text));
            QVERIFY2(box.text.endsWith(QLatin1Char('.')) && !box.text.endsWith(QLatin1String("..")),
                     qPrintable(box.text));
            QCOMPARE(f.questionsAsked, 0);
        }

        // The focus to come back once the window is active again; the
        // offscreen platform has no window manager to reactivate it.
        QVERIFY(f.window->isVisible());
        // The window's own focusWidget() remembers the control that will have the focus, even
        // while the window is inactive. FocusName() asks the application and would come back empty
        // here.
        QCOMPARE(f.window->focusWidget(), f.window->btnCifrar);
        QCOMPARE(f.window->txtMensaje->text(), QStringLiteral("hola"));
        QCOMPARE(f.window->txtClave->text(), QStringLiteral("clave"));
        // A failed run leaves nothing behind, not even an empty or temporary output file.
        QCOMPARE(f.FilesBesideTemplate(), withTemplate ? QStringList{"corvane.dat"} : QStringList{});

        // Once the cause is gone the same button runs the command again.
        if (!withTemplate) {
            f.WriteTemplate();
        }
        // The count so far is 1 or 0 depending on the row, so the second run is measured against
        // it.
        const int askedBefore = f.questionsAsked;
        f.answer = [&] { return std::optional<std::string>(QFile::encodeName(f.dir.filePath("Again")).toStdString()); };
        QTest::mouseClick(f.window->btnCifrar, Qt::LeftButton);
        // Still one box, the one from the first run: the second raised none.
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(f.questionsAsked, askedBefore + 1);
        QVERIFY(QFile::exists(f.dir.filePath(QStringLiteral("Again.pas"))));
    }

    void closingAfterFailureEndsEventLoopWithZero()
    {
        TFixture f(false);
        f.SetTexts(QStringLiteral("hola"), QStringLiteral("clave"));
        f.window->show();
        TModalBoxCloser boxes;
        QTimer user;
        user.setSingleShot(true);
        // Plays the user from inside the event loop. The click does not return until the closer
        // has dealt with the error box; closing the window, the last one, then ends the loop.
        QObject::connect(&user, &QTimer::timeout, [&] {
            QTest::mouseClick(f.window->btnCifrar, Qt::LeftButton);
            f.window->close();
        });
        user.start(0);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Turns a loop that would not end into a failure after 10 seconds; 99 cannot be confused
        // with the 0 expected below.
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(10000);

        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(boxes.seen.size(), 1);
    }

    void saveQuestionAsksStandardDialog_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("accept");

        QTest::newRow("new name without extension") << QString::fromUtf8("Señal") << false << true;
        QTest::newRow("existing file, not asked to replace") << "Demo.pas" << true << true;
        QTest::newRow("cancelled") << "Demo.txt" << false << false;
    }

    void saveQuestionAsksStandardDialog()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, fileExists);
        QFETCH(bool, accept);
        QTemporaryDir dir;
        const QString chosen = dir.filePath(fileName);
        // An empty file is enough, as its existence is what would bring up a question about
        // replacing it.
        if (fileExists) {
            QFile existing(chosen);
            QVERIFY(existing.open(QIODevice::WriteOnly));
        }
        TModalBoxCloser boxes;
        int dialogsSeen = 0;
        // Starts with the wrong mode on purpose, so the check for AcceptSave passes only if the
        // mode was read from a dialog.
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        QTimer user;
        // The question blocks until its dialog is closed, so the dialog has to be worked from a
        // timer that runs in the dialog's own event loop. Ticks before it appears find no file
        // dialog and do nothing.
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            ++dialogsSeen;
            acceptMode = dialog->acceptMode();
            if (accept) {
                // Typed as a user would: selectFile() leaves the name out
                // while the folder is still being read.
                auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // The object name is that of the edit box in Qt's own file dialog; a dialog drawn
                // by the system has no such child.
                QVERIFY(nameEdit != nullptr);
                nameEdit->setText(chosen);
                // accept() is protected in QFileDialog but public in QDialog. It is virtual, so
                // the call through the base class still runs the file dialog's version with its
                // checks.
                static_cast<QDialog*>(dialog)->accept();
            }
            // A confirmation refused by the closer leaves the dialog open.
            if (dialog->isVisible()) {
                // Ends the row that cancels, and also the case where accept() did not close the
                // dialog. The answer then has no value, and the checks below report it.
                dialog->reject();
            }
        });
        user.start(10);

        // The first pair of parentheses makes the question, the second asks it. The call returns
        // once the timer above has closed the dialog.
        const std::optional<std::string> answer = corvane::SaveFileDialogQuestion()();
        QCOMPARE(dialogsSeen, 1);
        QCOMPARE(acceptMode, QFileDialog::AcceptSave);
        QVERIFY(boxes.seen.isEmpty());
        if (accept) {
            QVERIFY(answer.has_value());
            // The path comes back exactly as chosen, in file-system bytes: the question adds no
            // extension to "Señal". Supplying .pas is left to the command.
            QCOMPARE(QByteArray::fromStdString(*answer), QFile::encodeName(chosen));
        } else {
            QVERIFY(!answer.has_value());
        }
    }

    void layoutScalesWithTextHeight_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<int>("pixelSize");

        const auto sized = [](QFont font, int pixels) {
            font.setPixelSize(pixels);
            return font;
        };
        QTest::newRow("design size") << TfrmMain::DesignFont(96) << 11;
        QTest::newRow("larger") << sized(TfrmMain::DesignFont(96), 15) << 15;
        QTest::newRow("twice") << sized(TfrmMain::DesignFont(96), 22) << 22;
        // The design font on displays of other resolutions: 8 points.
        QTest::newRow("120 dpi") << TfrmMain::DesignFont(120) << 14;
        // 11 pixels at 96 dpi make 11 * 144 / 96 = 16.5 here, and the half goes up to 17.
        QTest::newRow("144 dpi") << TfrmMain::DesignFont(144) << 17;
        QTest::newRow("192 dpi") << TfrmMain::DesignFont(192) << 22;
        // Faces whose lines are taller or shorter than the design face's.
        QTest::newRow("serif face") << sized(QFont(QStringLiteral("DejaVu Serif")), 13) << 13;
        QTest::newRow("monospace face") << sized(QFont(QStringLiteral("DejaVu Sans Mono")), 18) << 18;
    }

    void layoutScalesWithTextHeight()
    {
        QFETCH(QFont, font);
        QFETCH(int, pixelSize);
        // Measured and not assumed, because faces of the same pixel size have lines of different
        // heights, and it is this height the layout follows.
        const int textHeight = QFontMetrics(font).height();
        // Neither a template path nor a save question is needed, as the button is not pressed. The
        // window is not shown either: its layout must be complete once it has been constructed.
        TfrmMain window({}, {}, corvane::test::FastestEngines(), font);

        // Within a pixel of the design value times textHeight / 13.
        const auto near = [textHeight](int actual, int design) {
            // Both sides are multiplied by 13 to stay in whole numbers. At text height 16 a design
            // width of 394 becomes 6304: 485 gives 6305, off by 1, and passes, while 486 gives
            // 6318, off by 14, and fails.
            return std::abs(actual * 13 - design * textHeight) <= 13;
        };
        const auto nearRect = [&](const QRect& actual, const QRect& design) {
            return near(actual.x(), design.x()) && near(actual.y(), design.y()) &&
                   near(actual.width(), design.width()) && near(actual.height(), design.height());
        };
        QVERIFY(near(window.width(), 394) && near(window.height(), 75));
        QVERIFY(window.minimumSize() == window.maximumSize());
        QVERIFY(nearRect(window.txtMensaje->geometry(), {16, 32, 161, 21}));
        QVERIFY(nearRect(window.btnCifrar->geometry(), {304, 30, 75, 25}));
        QVERIFY(nearRect(window.txtClave->geometry(), {192, 32, 97, 21}));
        // For the labels only the position is compared with the design; their size follows the
        // text and is checked further down.
        QVERIFY(near(window.Label1->x(), 16) && near(window.Label1->y(), 13));
        QVERIFY(near(window.Label2->x(), 192) && near(window.Label2->y(), 13));

        // The labels fit their text, and nothing leaves or overlaps.
        const QFontMetrics metrics(font);
        const QList<QWidget*> controls{window.Label1, window.Label2, window.txtMensaje, window.btnCifrar,
                                       window.txtClave};
        for (QLabel* label : {window.Label1, window.Label2}) {
            QVERIFY(label->width() >= metrics.horizontalAdvance(label->text()));
            QVERIFY(label->height() >= textHeight);
        }
        for (QWidget* control : controls) {
            QCOMPARE(control->font().pixelSize(), pixelSize);
            // family() gives the name that was asked for, so the comparison holds even where the
            // face is not installed and Qt draws with another.
            QCOMPARE(control->font().family(), font.family());
            QVERIFY2(window.rect().contains(control->geometry()), qPrintable(control->objectName()));
            for (QWidget* other : controls) {
                // A control is not compared with itself, since a rectangle that is not empty
                // intersects itself.
                QVERIFY(control == other || !control->geometry().intersects(other->geometry()));
            }
        }
    }

    // What a screen reader announces: each box by its own label, the key box
    // as a password field.
    void screenReaderNamesEachControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<bool>("password");

        QTest::newRow("message box") << "txtMensaje"
                                     << "Mensaje" << QAccessible::EditableText << false;
        QTest::newRow("key box") << "txtClave"
                                 << "Clave" << QAccessible::EditableText << true;
        QTest::newRow("button") << "btnCifrar"
                                << "Cifrar" << QAccessible::Button << false;
    }

    void screenReaderNamesEachControl()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        QFETCH(bool, password);
        TFixture f;
        f.SetTexts(QStringLiteral("Nos vemos"), QStringLiteral("clave"));
        QVERIFY(f.ShowActive());

        // Qt owns the interface returned, so the test must not delete it.
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(f.window->findChild<QWidget*>(control));
        QVERIFY(accessible != nullptr);
        // The name has to come from the label and not from the content: the message box holds "Nos
        // vemos" but is announced as "Mensaje".
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->role(), role);
        const QAccessible::State state = accessible->state();
        // The state's members are bit-fields, to which QCOMPARE cannot bind a reference; the
        // conversion makes a plain bool of it.
        QCOMPARE(bool(state.passwordEdit), password);
        QVERIFY(state.focusable && !state.invisible && !state.disabled);
        // The labels keep their texts: no access key came with the names.
        QCOMPARE(f.window->Label1->text(), QStringLiteral("Mensaje"));
        QCOMPARE(f.window->Label2->text(), QStringLiteral("Clave"));
    }

    // Whatever a screen reader asks the key box, the key does not come back:
    // neither as its value nor through its text interface. The message box
    // answers the same questions with its text, which shows they reach it.
    void keyBoxNeverGivesItsTextAway()
    {
        const QString message = QStringLiteral("Nos vemos al amanecer");
        const QString key = QStringLiteral("nadie lo sabe");
        TFixture f;
        f.SetTexts(message, key);
        QVERIFY(f.ShowActive());

        // Gathers what the box tells through its value, its description and its text interface
        // into one string, so a single search covers them together. A box without a text interface
        // adds just the first two.
        const auto answers = [](QWidget* box) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
            QStringList seen{accessible->text(QAccessible::Value), accessible->text(QAccessible::Description)};
            if (QAccessibleTextInterface* text = accessible->textInterface()) {
                seen << text->text(0, text->characterCount());
                // Text can be asked for by character, word, line or as a whole, at an offset,
                // after it or before it. Each way is tried, since hiding the text in one of them
                // does not hide it in the others.
                for (const auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                            QAccessible::LineBoundary, QAccessible::NoBoundary}) {
                    int start = 0;
                    int end = 0;
                    seen << text->textAtOffset(0, boundary, &start, &end)
                         << text->textAfterOffset(0, boundary, &start, &end)
                         << text->textBeforeOffset(text->characterCount(), boundary, &start, &end);
                }
            }
            return seen.join(QLatin1Char('|'));
        };
        QVERIFY2(answers(f.window->txtMensaje).contains(message), qPrintable(answers(f.window->txtMensaje)));
        const QString keyAnswers = answers(f.window->txtClave);
        // Searched word by word because some of the answers are cut at word boundaries: "nadie"
        // alone would already give part of the key away, though the full key is not found in the
        // string.
        for (const QString& word : key.split(QLatin1Char(' '))) {
            QVERIFY2(!keyAnswers.contains(word), qPrintable(keyAnswers));
        }
    }
};

int main(int argc, char* argv[])
{
    // The window's failures reach the error box only through this object's
    // event dispatch.
    corvane::TCorvaneApplication application(argc, argv);
    TestFrmMain test;
    // Returns the number of failed tests, so the program ends with 0 only when none failed.
    // Passing the arguments on lets single tests be named on the command line.
    return QTest::qExec(&test, argc, argv);
}

#include "test_frmMain.moc"
