// The real desktop opener: whether a file or a page could be handed on.

#include "platform/desktop.h"
#include "support/testsupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace vellicor;

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void saysWhetherAnOpenerStarted();
};

void TestDesktop::saysWhetherAnOpenerStarted()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString picture = bin.filePath(QStringLiteral("a b.jpg"));
    test::writeFile(picture, "x");
    const QByteArray path = qgetenv("PATH");
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    // No xdg-open, no browser: nothing can be started.
    qputenv("PATH", QFile::encodeName(bin.path()));
    platform::QtDesktop desktop;
    const QRegularExpression undetected(QStringLiteral("^Unable to detect"));
    for (int i = 0; i < 3; ++i)
        QTest::ignoreMessage(QtWarningMsg, undetected);
    QVERIFY(!desktop.openPath(picture));
    QVERIFY(!desktop.openTextFile(picture));
    QVERIFY(!desktop.openUrl(QUrl(QStringLiteral("http://127.0.0.1/wallpaper/index.htm"))));

    // A stand-in xdg-open on PATH is started with the file's address.
    const QString log = bin.filePath(QStringLiteral("opened.txt"));
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    test::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.log\"\n/bin/mv \"$0.log\" '" +
                                QFile::encodeName(log) + "'\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const bool opened = desktop.openPath(picture);
    qputenv("PATH", path);
    QVERIFY(opened);
    QTRY_VERIFY(QFile::exists(log));
    QCOMPARE(test::readFile(log), QUrl::fromLocalFile(picture).toEncoded() + '\n');
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
