// The preview's decode in one process, without process start-up: loadStretched()
// into the main window's preview box against the floor of libjpeg-turbo's own
// 1/8-scale decode of the same file (what `djpeg -scale 1/8` does, without
// writing the pixels out), with a plain scaled QImageReader, an exact 1/8
// decode through Qt and a full-size decode for reference.
//
//   preview_bench [Google Benchmark flags] PICTURE...
#include "pictures/previewimage.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace {

const QSize Box(231, 191); // Image1's 233 x 193 inside its one-pixel border

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The floor: libjpeg's own 1/8-scale decode into an RGB buffer, as djpeg
// does it (default settings: accurate DCT, fancy upsampling, RGB out).
bool decodeEighth(const char *path, std::vector<JSAMPLE> &pixels)
{
    std::FILE *file = std::fopen(path, "rb");
    if (!file)
        return false;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegError *>(common->err)->jump, 1);
    };
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * size_t(info.output_components);
    pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}

void floorLibjpegEighth(benchmark::State &state, const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    std::vector<JSAMPLE> pixels;
    for (auto _ : state) {
        if (!decodeEighth(encoded.constData(), pixels))
            state.SkipWithError("libjpeg could not decode the picture");
        benchmark::DoNotOptimize(pixels.data());
    }
}

void previewLoadStretched(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        QImage image = vellicor::browse::loadStretched(path, Box);
        if (image.isNull())
            state.SkipWithError("loadStretched gave no picture");
        benchmark::DoNotOptimize(image.constBits());
    }
}

void referenceReaderScaled(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        QImageReader reader(path);
        reader.setScaledSize(Box);
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The decoder's 1/8 scale with no smoothing pass after it: what the preview
// would cost if the paint did the whole stretch.
void referenceReaderEighth(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        QImageReader reader(path);
        const QSize natural = reader.size();
        reader.setScaledSize(QSize((natural.width() + 7) / 8, (natural.height() + 7) / 8));
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void referenceFullDecode(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        QImage image(path);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fputs("usage: preview_bench [Google Benchmark flags] PICTURE...\n", stderr);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const std::string name = QFileInfo(path).fileName().toStdString();
        // Once outside the timing, so that the image plug-ins are loaded and
        // the file is in the page cache before the first contender runs.
        if (QImage(path).isNull()) {
            std::fprintf(stderr, "preview_bench: cannot decode %s\n", argv[i]);
            return 1;
        }
        using Contender = void (*)(benchmark::State &, const QString &);
        const auto add = [&](const char *contender, Contender run) {
            benchmark::RegisterBenchmark((contender + ('/' + name)).c_str(), run, path)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        add("Floor_LibjpegEighth", floorLibjpegEighth);
        add("Preview_LoadStretched", previewLoadStretched);
        add("Reference_ReaderScaled", referenceReaderScaled);
        add("Reference_ReaderEighth", referenceReaderEighth);
        add("Reference_FullDecode", referenceFullDecode);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
