// Throughput of the image-header probe over 10,000 picture files, against the
// floor of opening each file, reading its first 64 KiB and closing it, and
// against QImageReader::size() for reference. All three run over the same
// files in the same process, after a pass that brings them into the cache.
#include "pictures/imageprobe.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int FileCount = 10000;

struct Files {
    QStringList paths;
    QList<QByteArray> encoded; // the same paths, ready for open()
};
Files files;

// Smooth colours with a little noise, so that JPEG and PNG sizes look like
// those of photographs rather than of flat test cards.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 30);
            line[x] = qRgb((x * 255 / width + noise) & 255, (y * 255 / height + noise) & 255,
                           ((x + y) * 128 / (width + height) + noise) & 255);
        }
    }
    return image;
}

void appendLe16(QByteArray &b, int v)
{
    b += char(v & 255);
    b += char((v >> 8) & 255);
}

// A real GIF, written without a GIF encoder: 8-bit pixel codes sent as they
// are, with a clear code every 250 pixels so the code width stays at 9 bits.
QByteArray gifData(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_Indexed8);
    QByteArray b = "GIF89a";
    appendLe16(b, image.width());
    appendLe16(b, image.height());
    b += char(0xF7); // global colour table of 256 entries
    b += char(0);
    b += char(0);
    QList<QRgb> colours = image.colorTable();
    colours.resize(256);
    for (QRgb c : colours) {
        b += char(qRed(c));
        b += char(qGreen(c));
        b += char(qBlue(c));
    }
    b += char(0x2C);
    appendLe16(b, 0);
    appendLe16(b, 0);
    appendLe16(b, image.width());
    appendLe16(b, image.height());
    b += char(0);
    b += char(8); // minimum code size

    QByteArray codes;
    quint32 bits = 0;
    int bitCount = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            codes += char(bits & 255);
            bits >>= 8;
            bitCount -= 8;
        }
    };
    int run = 0;
    put(256);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (run++ == 250) {
                put(256);
                run = 1;
            }
            put(image.scanLine(y)[x]);
        }
    }
    put(257);
    if (bitCount > 0)
        codes += char(bits & 255);
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        b += char(block.size());
        b += block;
    }
    b += char(0);
    b += char(0x3B);
    return b;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

struct Template {
    QByteArray data;
    const char *suffix;
};

// A quarter each of JPEG, PNG, GIF and BMP, from thumbnails to wallpapers;
// about half of the files are longer than the 64 KiB the probe reads.
QList<Template> templates()
{
    QList<Template> list;
    for (const QSize size : {QSize(64, 48), QSize(320, 240), QSize(1024, 768), QSize(1920, 1080)}) {
        const QImage image = picture(size.width(), size.height());
        list.append({encoded(image, "JPEG"), "jpg"});
        list.append({encoded(image, "PNG"), "png"});
    }
    for (const QSize size : {QSize(48, 48), QSize(160, 120), QSize(320, 240), QSize(640, 480)}) {
        const QImage image = picture(size.width(), size.height());
        list.append({gifData(image), "gif"});
        list.append({encoded(image, "BMP"), "bmp"});
    }
    return list;
}

bool writeFiles(const QString &folder)
{
    const QList<Template> list = templates();
    qint64 total = 0;
    for (int i = 0; i < FileCount; ++i) {
        const Template &t = list[i % list.size()];
        const QString path = folder + QStringLiteral("/pic%1.").arg(i, 5, 10, QLatin1Char('0')) +
                             QLatin1String(t.suffix);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(t.data) != t.data.size())
            return false;
        files.paths.append(path);
        files.encoded.append(QFile::encodeName(path));
        total += t.data.size();
    }
    std::fprintf(stderr, "%d files, %lld MB, in %s\n", FileCount, total >> 20, qPrintable(folder));
    return true;
}

void readFirst64K(const char *path)
{
    alignas(64) static unsigned char buffer[65536];
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
    ::close(fd);
    benchmark::ClobberMemory();
}

void Floor_Read64KiB(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QByteArray &path : files.encoded)
            readFirst64K(path.constData());
    }
    state.SetItemsProcessed(state.iterations() * files.paths.size());
}

void Probe_GetImageInfo(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &path : files.paths)
            benchmark::DoNotOptimize(vellicor::browse::GetImageInfo(path));
    }
    state.SetItemsProcessed(state.iterations() * files.paths.size());
}

void Reference_QImageReaderSize(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &path : files.paths) {
            QImageReader reader(path);
            benchmark::DoNotOptimize(reader.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * files.paths.size());
}

} // namespace

BENCHMARK(Floor_Read64KiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Probe_GetImageInfo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Reference_QImageReaderSize)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv); // for the image format plug-ins
    QTemporaryDir dir;
    if (!dir.isValid() || !writeFiles(dir.path())) {
        std::fprintf(stderr, "cannot write the picture files\n");
        return 1;
    }
    // Warm the cache and check that every file is recognised.
    int unrecognised = 0;
    for (const QString &path : files.paths) {
        readFirst64K(QFile::encodeName(path).constData());
        unrecognised += vellicor::browse::GetImageInfo(path).width == 0 ? 1 : 0;
    }
    if (unrecognised > 0) {
        std::fprintf(stderr, "%d files not recognised by the probe\n", unrecognised);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
