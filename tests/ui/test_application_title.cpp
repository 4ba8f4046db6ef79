// SPDX-License-Identifier: MIT
#include "CorvaneApplication.h"

#include <QTest>

// Checks the rule that turns an executable's path into the application's title: the file name up
// to its first dot, with the first character kept and the rest in lower case. The _data slot fills
// a table of paths and expected titles, and QTest calls the slot of the same base name once per
// row, which passes the path to ApplicationTitleFor and compares. Rows share no state, so their
// order is free.
class TestApplicationTitle : public QObject {
    Q_OBJECT

private slots:
    void titleFromExecutablePath_data()
    {
        QTest::addColumn<QString>("executablePath");
        QTest::addColumn<QString>("title");

        QTest::newRow("installed name") << "/usr/lib/corvane/corvane"
                                        << "corvane";
        QTest::newRow("extension dropped, tail lowered") << "/opt/tools/MyTool.exe"
                                                         << "Mytool";
        QTest::newRow("first character keeps its case") << "/opt/tools/myTOOL"
                                                        << "mytool";
        // A cut at the last dot would leave "My.tool" here.
        QTest::newRow("cut at the first dot") << "/opt/tools/My.Tool.bin"
                                              << "My";
        QTest::newRow("dot in a folder is not the name's") << "/home/a.b/CORVANE"
                                                           << "Corvane";
        QTest::newRow("bare file name") << "Tool.x86_64"
                                        << "Tool";
        QTest::newRow("name starting with its dot") << "/opt/.hidden"
                                                    << "";
        QTest::newRow("backslash is part of the name") << "/opt/A\\B"
                                                       << "A\\b";
        QTest::newRow("non-ASCII letters") << QString::fromUtf8("/opt/ÉCRIRE.bin") << QString::fromUtf8("Écrire");
        // The first character takes two UTF-16 units and must be kept whole. The literal is split
        // because "\x80AB" would be read as one hex escape.
        QTest::newRow("first character outside the BMP") << QString::fromUtf8(
                                                                "/opt/\xF0\x90\x90\x80"
                                                                "AB")
                                                         << QString::fromUtf8(
                                                                "\xF0\x90\x90\x80"
                                                                "ab");
    }

    void titleFromExecutablePath()
    {
        QFETCH(QString, executablePath);
        QFETCH(QString, title);
        QCOMPARE(corvane::ApplicationTitleFor(executablePath), title);
    }
};

QTEST_APPLESS_MAIN(TestApplicationTitle)
#include "test_application_title.moc"
