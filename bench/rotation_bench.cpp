// One due wallpaper change (ChangeWallpaper) over a folder of 2,000 pictures,
// with nothing excluded and with all but one excluded, in list and in random
// order: the choice, the skip, the header probe of the chosen picture, the
// selection and its preview request, and the one write of the position file.
// The desktop is a stand-in, so only the program's own work is timed.
//
//   rotation_bench [Google Benchmark flags]
#include "base/program.h"
#include "platform/fake/fakes.h"
#include "rotation/engine.h"
#include "state/module1.h"
#include "ui/form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Pictures = 2000;

struct Scene {
    QTemporaryDir home;
    QString pictures;
    vellicor::platform::fake::FakeServices fakes;
    std::unique_ptr<vellicor::Program> program;

    Scene(int order, bool excludeAllButOne)
    {
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
        pictures = home.path() + QStringLiteral("/pictures");
        const QString data = home.path() + QStringLiteral("/data/Vellicor");
        QDir().mkpath(pictures);
        QDir().mkpath(data);
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString first = pictures + QStringLiteral("/p0000.jpg");
        image.save(first, "jpg");
        QByteArray exclude;
        for (int i = 1; i < Pictures; ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            QFile::copy(first, pictures + u'/' + name);
            if (excludeAllButOne && i != Pictures / 2)
                exclude += name.toUtf8() + "\r\n";
        }
        if (excludeAllButOne)
            exclude += "p0000.jpg\r\n";
        write(data + QStringLiteral("/Exclude.txt"), exclude);
        write(data + QStringLiteral("/WallPaperTimer.txt"),
              "1\r\n" + pictures.toUtf8() + "\r\n1\r\n2\r\n");
        write(data + QStringLiteral("/order.txt"), QByteArray::number(order) + "\r\n");
        program = std::make_unique<vellicor::Program>(fakes.services());
        program->forms.form1();
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
};

void change(benchmark::State &state)
{
    Scene scene(int(state.range(0)), state.range(1) != 0);
    vellicor::Module1 &module = scene.program->state;
    for (auto _ : state) {
        module.Countdown = -1;
        vellicor::rotation::ChangeWallpaper(*scene.program);
    }
    state.counters["set"] = double(scene.fakes.wallpaper.set.size());
}

} // namespace

BENCHMARK(change)
    ->ArgNames({"order", "excluded"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
