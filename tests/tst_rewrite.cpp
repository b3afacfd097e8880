// Pictures are read while other programs write them: cp, ImageMagick and
// rsync --inplace truncate a file and write it anew in place. Whatever
// reads a picture (the wallpaper, the slide show, the preview) must live
// through that and give the old picture or the new one whole, or none,
// never half of one.

#include "pictures/previewimage.h"
#include "pictures/coverimage.h"
#include "pictures/scaledimage.h"
#include "support/testsupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace vellicor;

namespace {

// A busy picture, every pixel unlike its neighbours; seed makes two unlike.
QImage busyPicture(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 37 + y * 53 + seed) % 256, (x * 11 + (x * y) % 29) % 256,
                           (y * 7 + seed * 3) % 256);
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, format == QByteArray("jpeg") ? 90 : -1);
    return bytes;
}

// Writes the file as cp does over an existing one: truncated, then written
// in pieces.
void rewrite(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return;
    constexpr qsizetype Piece = 128 * 1024;
    for (qsizetype at = 0; at < bytes.size(); at += Piece) {
        const auto count = size_t(std::min(Piece, bytes.size() - at));
        if (::write(fd, bytes.constData() + at, count) != ssize_t(count))
            break;
    }
    ::close(fd);
}

using Read = std::function<QImage(const QString &path, QString *why)>;

} // namespace

class TestRewrite : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void rewrittenWhileRead_data();
    void rewrittenWhileRead();
};

void TestRewrite::rewrittenWhileRead_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<Read>("read");
    const Read wallpaper = [](const QString &path, QString *why) {
        return platform::readCovering(path, QSize(480, 270), why);
    };
    const Read slide = [](const QString &path, QString *why) {
        return platform::readScaled(path, QSize(400, 300), qint64(256) << 20, why);
    };
    const Read preview = [](const QString &path, QString *why) {
        return browse::loadStretched(path, QSize(200, 150), why);
    };
    for (const char *format : {"png", "jpeg"}) {
        QTest::addRow("%s, wallpaper", format) << QByteArray(format) << wallpaper;
        QTest::addRow("%s, slide show", format) << QByteArray(format) << slide;
        QTest::addRow("%s, preview", format) << QByteArray(format) << preview;
    }
}

void TestRewrite::rewrittenWhileRead()
{
    QFETCH(QByteArray, format);
    QFETCH(Read, read);
    const QSize size(2400, 1600);
    const QByteArray first = encoded(busyPicture(size, 1), format);
    const QByteArray second = encoded(busyPicture(size, 2), format);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    const QString firstPath = m_dir.filePath(QStringLiteral("first.") + format);
    const QString secondPath = m_dir.filePath(QStringLiteral("second.") + format);
    test::writeFile(firstPath, first);
    test::writeFile(secondPath, second);
    const QImage firstShown = read(firstPath, nullptr);
    const QImage secondShown = read(secondPath, nullptr);
    QVERIFY(!firstShown.isNull() && !secondShown.isNull());
    QVERIFY(firstShown != secondShown);

    const QString path = m_dir.filePath(QStringLiteral("rewritten.") + format);
    test::writeFile(path, first);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // Some reads fall between two rewrites, most overlap one.
        for (int i = 0; !stop.load(); ++i) {
            rewrite(path, i % 2 ? first : second);
            std::this_thread::sleep_for(std::chrono::milliseconds(i % 3 * 20));
        }
    });
    int whole = 0;
    int half = 0;
    QSet<QString> reasons;
    for (int i = 0; i < 25; ++i) {
        QString why;
        const QImage shown = read(path, &why);
        if (shown.isNull()) {
            reasons.insert(why);
            continue;
        }
        if (shown == firstShown || shown == secondShown)
            ++whole;
        else
            ++half;
    }
    stop = true;
    writer.join();
    qInfo("%d of 25 reads gave a whole picture, the rest none: %s", whole,
          qPrintable(QStringList(reasons.cbegin(), reasons.cend()).join(u"; ")));
    QCOMPARE(half, 0);
    rewrite(path, second);
    QCOMPARE(read(path, nullptr), secondShown);
}

QTEST_GUILESS_MAIN(TestRewrite)
#include "tst_rewrite.moc"
