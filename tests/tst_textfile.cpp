/*
 * These tests pin down the text-file helpers behind the settings files. They cover reading a line
 * as a number, clamping to int, rounding half to even, splitting on CR, LF or CR LF, and decoding
 * byte-order marks. They also cover writing CR LF lines, refusing lines that hold a break, and the
 * repair rule that gives readers a fixed number of lines. Each data function builds rows of input
 * and expected result, and its paired slot fetches one row at a time and compares it with the
 * textfile or settings call. Slots that touch disk work in their own QTemporaryDir, so no run sees
 * another's file.
 */
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <limits>

using namespace vellicor;

class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    // The rows show how a line is read. Blanks and tabs are skipped anywhere, then an optional
    // sign, digits and one point are read, and reading stops at the first other character. So "15
    // minutes" gives 15, "x5" gives 0, and "1e400" gives 1 because the exponent is never read.
    void numericValue_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("value");
        QTest::newRow("bare digits") << "2" << 2.0;
        QTest::newRow("computed number") << " 12 " << 12.0;
        QTest::newRow("blanks inside") << " 1 2 " << 12.0;
        QTest::newRow("tab before") << "\t7" << 7.0;
        QTest::newRow("negative") << " -1 " << -1.0;
        QTest::newRow("fraction") << "2.5" << 2.5;
        QTest::newRow("trailing text") << "15 minutes" << 15.0;
        QTest::newRow("no number") << "Seconds" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("sign only") << "-" << 0.0;
        QTest::newRow("text before digits") << "x5" << 0.0;
        // Hand-edited files can hold anything.
        const QString manyDigits(10000, u'9');
        // Ten thousand nines overflow a double, and the expected result is a signed infinity
        // rather than zero or a failure.
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("10,000 digits") << manyDigits << infinity;
        QTest::newRow("10,000 digits, negative") << u'-' + manyDigits << -infinity;
        // One followed by ten thousand nines after the point is nearest to 2.0 as a double.
        QTest::newRow("10,000 digits after the point") << "1." + manyDigits << 2.0;
        QTest::newRow("point only") << "." << 0.0;
        QTest::newRow("sign and point") << "-." << 0.0;
        QTest::newRow("exponent not read") << "1e400" << 1.0;
        // The explicit length of 3 keeps the NUL inside the string, and reading stops at it, so
        // the result is 7, not 78.
        QTest::newRow("embedded NUL") << QString::fromUtf16(u"7\u00008", 3) << 7.0;
    }
    void numericValue()
    {
        QFETCH(QString, line);
        QFETCH(double, value);
        QCOMPARE(textfile::numericValue(line), value);
    }

    void clampToInt_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<int>("out");
        const double infinity = std::numeric_limits<double>::infinity();
        // NaN gives 0, values beyond int saturate at INT_MAX or INT_MIN, and everything else is
        // cut toward zero. So 2147483647.5 still lands on INT_MAX and -2147483648.5 on INT_MIN.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("infinity") << infinity << INT_MAX;
        QTest::newRow("minus infinity") << -infinity << INT_MIN;
        QTest::newRow("1e20") << 1e20 << INT_MAX;
        QTest::newRow("-1e20") << -1e20 << INT_MIN;
        QTest::newRow("just past the top") << 2147483648.0 << INT_MAX;
        QTest::newRow("top and a half") << 2147483647.5 << INT_MAX;
        QTest::newRow("bottom less a half") << -2147483648.5 << INT_MIN;
        QTest::newRow("just past the bottom") << -2147483649.0 << INT_MIN;
        QTest::newRow("cut toward zero") << 2.9 << 2;
        QTest::newRow("negative cut toward zero") << -2.9 << -2;
    }
    void clampToInt()
    {
        QFETCH(double, in);
        QFETCH(int, out);
        QCOMPARE(textfile::clampToInt(in), out);
    }

    // An index or order file as a number, whatever it holds.
    void readSettingsNumber_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("value");
        // The file's first line is read as numericValue reads it, then rounded half to even and
        // clamped. For example, " 7 " gives 7, 2.5 gives 2, and a negative 400-digit number gives
        // INT_MIN.
        QTest::newRow("computed number") << QByteArray(" 7 \r\n") << 7;
        QTest::newRow("half to even") << QByteArray("2.5\r\n") << 2;
        QTest::newRow("twenty-one digits") << QByteArray("100000000000000000000\r\n") << INT_MAX;
        QTest::newRow("negative, 400 digits") << '-' + QByteArray(400, '9') + "\r\n" << INT_MIN;
        QTest::newRow("exponent") << QByteArray("1e20\r\n") << 1;
        // An empty file yields the index default of 1. The exponent row also gives 1, because only
        // the 1 before the e is read.
        QTest::newRow("empty: default") << QByteArray() << 1;
    }
    void readSettingsNumber()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, value);
        QTemporaryDir dir;
        // settings::wallPaperIndex is given only the folder, so the file is written under the name
        // this test expects it to read.
        test::writeFile(dir.filePath("WallPaperIndex.txt"), content);
        QCOMPARE(vellicor::readSettingsNumber(settings::wallPaperIndex(dir.path())), value);
    }

    void roundHalfEven_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        // Ties go to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, while 2.6
        // is not a tie and gives 3.
        QTest::newRow("2.5") << 2.5 << 2.0;
        QTest::newRow("3.5") << 3.5 << 4.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("2.6") << 2.6 << 3.0;
    }
    void roundHalfEven()
    {
        QFETCH(double, in);
        QFETCH(double, out);
        QCOMPARE(textfile::roundHalfEven(in), out);
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // A final terminator ends the last line without adding an empty one, so "" gives no lines
        // and "\r\n" gives one empty line. CR alone counts as a break, and CR LF counts once.
        QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("LF alone") << "a\nb\n" << QStringList{"a", "b"};
        QTest::newRow("no final terminator") << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("empty file") << "" << QStringList{};
        QTest::newRow("one empty line") << "\r\n" << QStringList{""};
        QTest::newRow("blank line kept") << "a\r\n\r\nb\r\n" << QStringList{"a", "", "b"};
        QTest::newRow("CR alone") << "5\r/p\r5\r1\r" << QStringList{"5", "/p", "5", "1"};
        QTest::newRow("CR alone, blank line") << "a\r\rb" << QStringList{"a", "", "b"};
        QTest::newRow("mixed") << "a\rb\nc\r\nd" << QStringList{"a", "b", "c", "d"};
    }

    // Files saved by other editors: UTF-16 with its mark, UTF-8 with a mark.
    void readsByteOrderMarks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("5\r\n/Bilder/Gr\u00fc\u00dfe\r\n5\r\n1\r\n");
        // Each buffer starts with its mark, then every UTF-16 code unit is added in the matching
        // byte order. The characters here each fit in one QChar, and the umlaut and sharp s test
        // decoding beyond ASCII.
        QByteArray le("\xff\xfe"), be("\xfe\xff");
        for (QChar c : text) {
            le += char(c.unicode() & 0xff), le += char(c.unicode() >> 8);
            be += char(c.unicode() >> 8), be += char(c.unicode() & 0xff);
        }
        QTest::newRow("UTF-16 LE") << le;
        QTest::newRow("UTF-16 BE") << be;
        QTest::newRow("UTF-8 with a mark") << "\xef\xbb\xbf" + text.toUtf8();
        QTest::newRow("UTF-8") << text.toUtf8();
    }
    void readsByteOrderMarks()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("WallPaperTimer.txt"));
        test::writeFile(path, bytes);
        // All four encodings must give the same four lines, with the mark gone.
        QCOMPARE(textfile::readLines(path),
                 (QStringList{"5", QStringLiteral("/Bilder/Gr\u00fc\u00dfe"), "5", "1"}));
    }
    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(textfile::splitLines(text), lines);
    }

    void writesCrLfAndAppends()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("f.txt");
        // computedNumber(3) is written as " 3 " with blanks, a form numericValue reads back as 3.
        // writeLines replaces the whole file, while appendLines adds after the last CR LF.
        QVERIFY(textfile::writeLines(path, {"2", textfile::computedNumber(3)}));
        QCOMPARE(test::readFile(path), QByteArray("2\r\n 3 \r\n"));
        QVERIFY(textfile::appendLines(path, {"x"}));
        QCOMPARE(test::readFile(path), QByteArray("2\r\n 3 \r\nx\r\n"));
        QVERIFY(textfile::writeLines(path, {"y"}));
        QCOMPARE(test::readFile(path), QByteArray("y\r\n"));
    }

    // A line holding a line break would become two lines: the write is
    // refused whole and the file stays as it was.
    void lineBreakIsNeverWritten_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("line");
        // Each of the three writers is tried with LF and with CR alone.
        for (const char *operation : {"write", "append", "raw"}) {
            QTest::addRow("%s, LF", operation) << operation << "a\nb";
            QTest::addRow("%s, CR", operation) << operation << "a\rb";
        }
    }
    void lineBreakIsNeverWritten()
    {
        QFETCH(QString, operation);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString path = dir.filePath("favorites.txt");
        test::writeFile(path, "/old\r\n");
        int error = 0;
        const QStringList lines{"/fine", line};
        // writeRawLines takes bytes, so the bad line goes in as UTF-8. "/fine" comes first, so the
        // refusal must happen before any line reaches the disk.
        const bool written =
            operation == u"write"    ? textfile::writeLines(path, lines, &error)
            : operation == u"append" ? textfile::appendLines(path, lines, &error)
                                     : textfile::writeRawLines(path, {"/fine", line.toUtf8()}, &error);
        QVERIFY(!written);
        QCOMPARE(error, textfile::LineBreakInLine);
        QVERIFY(textfile::failureText(error).contains(u"line break"));
        // The old content being intact shows that not even the valid first line was written.
        QCOMPARE(test::readFile(path), QByteArray("/old\r\n"));
    }

    // The repair rule: whatever state the file is in, the reader gets the
    // fixed number of lines, and a broken file is replaced by its defaults.
    void repair_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QByteArray>("fileAfter");
        // These are the defaults settings::wallPaperTimer is expected to give when "/pictures" is
        // passed as the folder.
        const QStringList defaults{"2", "/pictures", "0", "1"};
        const QByteArray defaultBytes("2\r\n/pictures\r\n0\r\n1\r\n");
        QTest::newRow("missing") << "missing" << defaults << defaultBytes;
        QTest::newRow("three lines") << "short" << defaults << defaultBytes;
        // A link is never written through nor replaced: the reader gets the
        // defaults, and the link stays as the user made it.
        QTest::newRow("dangling link") << "dangling" << defaults << QByteArray();
        // An LF file with at least four lines is left untouched, extra line included, and the
        // reader gets only its first four lines.
        QTest::newRow("LF lines kept") << "lf" << QStringList{"5", "/p", "5", "2"}
                                       << QByteArray("5\n/p\n5\n2\nextra\n");
    }
    void repair()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, expected);
        QFETCH(QByteArray, fileAfter);
        QTemporaryDir dir;
        const QString path = dir.filePath("WallPaperTimer.txt");
        if (setup == u"short")
            test::writeFile(path, "5\r\n/p\r\n5\r\n");
        else if (setup == u"dangling")
            QVERIFY(QFile::link(dir.filePath("nowhere"), path));
        else if (setup == u"lf")
            test::writeFile(path, "5\n/p\n5\n2\nextra\n");
        // For the "missing" row nothing was created at the path before this read.
        const QStringList lines = readSettings(settings::wallPaperTimer(path, "/pictures"));
        QCOMPARE(lines, expected);
        QCOMPARE(test::readFile(path), fileAfter);
        if (setup == u"dangling") {
            // The path is still the link, and its target was never created by writing through it.
            QVERIFY(QFileInfo(path).isSymLink());
            QVERIFY(!QFileInfo::exists(dir.filePath("nowhere")));
        }
    }

    void repairThatCannotWriteStillEnds()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("order.txt");
        // A folder cannot be read or replaced as a file, so the repair fails, yet the read must
        // still end and return the defaults.
        QVERIFY(QDir().mkdir(path)); // a folder where the file should be
        // The settings are given inline here, with one line and the default "0".
        const QStringList lines = readSettings({path, 1, {"0"}});
        QCOMPARE(lines, QStringList{"0"});
    }

    void rejectedValueIsRepairedOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("WallPaperIndex.txt");
        test::writeFile(path, "99\r\n");
        int calls = 0;
        // The check rejects 99, so the file is rewritten with the default 1. calls staying at 1
        // shows the defaults are not checked again, which keeps a rejecting check from looping.
        const QStringList lines =
            readSettings(settings::wallPaperIndex(dir.path()), [&](const QStringList &l) {
                ++calls;
                return l.first() != u"99";
            });
        QCOMPARE(lines, QStringList{"1"});
        QCOMPARE(calls, 1);
        QCOMPARE(test::readFile(path), QByteArray("1\r\n"));
    }
};

QTEST_MAIN(TestTextFile)
#include "tst_textfile.moc"
