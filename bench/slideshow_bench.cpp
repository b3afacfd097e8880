// From a due tick of the slide show to the next slide painted, for 6000 by
// 4000 JPEG photographs in a 1920 by 1080 window, fitted and stretched: with
// the next slide decoded ahead of the tick (as the show does), and with the
// decode done at the tick (the slide decoded ahead thrown away first).
//
//   slideshow_bench [Google Benchmark flags]
#include "base/program.h"
#include "platform/fake/fakes.h"
#include "slideshow/engine.h"
#include "slideshow/slideloader.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form3.h"
#include "ui/imagebox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QSize Screen(1920, 1080);

// Two large photographs, made once; a show over them alternates.
struct Photos {
    QTemporaryDir home;
    QString folder = home.path() + QStringLiteral("/pictures");
    Photos()
    {
        QDir().mkpath(folder);
        for (const char *name : {"p1.jpg", "p2.jpg"}) {
            QImage image(6000, 4000, QImage::Format_RGB32);
            QPainter painter(&image);
            // Detail everywhere, as in a photograph: a flat picture would
            // decode unrealistically fast.
            QLinearGradient gradient(0, 0, 6000, 4000);
            gradient.setColorAt(0, Qt::darkBlue);
            gradient.setColorAt(1, name[1] == '1' ? Qt::yellow : Qt::red);
            painter.fillRect(image.rect(), gradient);
            for (int y = 0; y < 4000; y += 7)
                painter.fillRect(0, y, 6000, 2, QColor::fromHsv((y * 13) % 360, 200, 200));
            painter.end();
            image.save(folder + u'/' + QString::fromLatin1(name), "jpg", 90);
        }
    }
};

Photos &photos()
{
    static Photos p;
    return p;
}

void spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void tickToPaint(benchmark::State &state)
{
    const bool stretch = state.range(0) != 0;
    const bool prefetched = state.range(1) != 0;
    vellicor::platform::fake::FakeServices fakes;
    auto program = std::make_unique<vellicor::Program>(fakes.services());
    program->state.SlideShowOrder = 1;
    vellicor::ui::Form3 &form3 = program->forms.form3();
    form3.File1->setPattern(QStringLiteral("*.jpg"));
    form3.show();
    form3.Dir1->setPath(photos().folder);
    form3.File1->setListIndex(0);
    form3.Combo1->setEditText(QStringLiteral("1"));
    program->state.StretchMode = stretch ? 1 : 0;
    vellicor::slideshow::StartSlideShow(*program, form3);
    form3.Timer1->blockSignals(true); // ticks come from the loop below
    // Maximised: the screen less the frame and the menu bar.
    spinUntil([&] { return form3.clientArea().width() > Screen.width() - 20; });
    spinUntil([&] { return !form3.slideLoader->busy(); });

    for (auto _ : state) {
        state.PauseTiming();
        if (prefetched)
            spinUntil([&] { return !form3.slideLoader->busy(); });
        else
            form3.slideLoader->clear();
        const QString before = form3.File1->fileName();
        state.ResumeTiming();

        form3.Timer1_Timer();
        spinUntil([&] { return !form3.showRun.awaited.has_value(); });
        form3.Image1->repaint();

        state.PauseTiming();
        if (form3.File1->fileName() == before || !form3.Image1->hasPicture())
            state.SkipWithError("the slide did not change");
        state.ResumeTiming();
    }
    spinUntil([&] { return !form3.slideLoader->busy(); });
    const qint64 shown = form3.Image1->picture().sizeInBytes();
    const qint64 ahead = form3.slideLoader->heldBytes();
    state.counters["shown_MiB"] = double(shown) / (1 << 20);
    state.counters["ahead_MiB"] = double(ahead) / (1 << 20);
    state.counters["screens"] = double(shown + ahead) / (Screen.width() * Screen.height() * 4);
    vellicor::slideshow::EndSlideShow(form3);
}

} // namespace

BENCHMARK(tickToPaint)
    ->ArgNames({"stretch", "prefetched"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

int main(int argc, char **argv)
{
    // One 1920 by 1080 screen, which the show's window is maximised to.
    const QString config = QDir::tempPath() + QStringLiteral("/slideshow_bench_screen.json");
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens":[{"name":"bench","x":0,"y":0,"width":1920,"height":1080,)"
                   R"("logicalDpiX":96,"logicalDpiY":96,"dpr":1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
