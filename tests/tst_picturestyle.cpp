// Picture styles: how each lays a picture on its screen, the style and band
// colour as stored, and the Options menu's styles on a real X server with two
// monitors, chosen with the keyboard and looked at on the root window.

#include "desktops/gnomewallpaper.h"
#include "desktops/x11wallpaper.h"
#include "pictures/picturestyle.h"
#include "rotation/picturelook.h"
#include "support/programfixture.h"
#include "support/xobserver.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QtTest>

using namespace vellicor;
using platform::PictureLook;
using platform::PictureStyle;
using test::ProgramFixture;
using test::XObserver;
using Monitors = platform::WallpaperSetter::Monitors;

namespace {

const QRgb Red = qRgb(255, 0, 0), Green = qRgb(0, 255, 0), Blue = qRgb(0, 0, 255),
           Black = qRgb(0, 0, 0), Grey = qRgb(80, 80, 80);

// A picture of vertical bands of the colours, side by side.
QImage bands(QSize size, const QList<QRgb> &colours)
{
    QImage image(size, QImage::Format_RGB32);
    for (int x = 0; x < size.width(); ++x) {
        const QRgb colour = colours[x * colours.size() / size.width()];
        for (int y = 0; y < size.height(); ++y)
            image.setPixel(x, y, colour);
    }
    return image;
}

bool xrandr(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xrandr"), arguments);
    return tool.waitForFinished() && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

// The output xrandr lists as connected; "none" when there is none.
QString connectedOutput()
{
    QProcess tool;
    tool.start(QStringLiteral("xrandr"), {QStringLiteral("--query")});
    tool.waitForFinished();
    for (const QByteArray &line : tool.readAllStandardOutput().split('\n')) {
        if (line.contains(" connected"))
            return QString::fromUtf8(line.left(line.indexOf(' ')));
    }
    return QStringLiteral("none");
}

} // namespace

class TestPictureStyle : public QObject {
    Q_OBJECT

private:
    QStringList m_monitors; // defined with xrandr; removed again by cleanup()

    // The left and right halves of the screen as two monitors, the left one
    // taking the screen's output; empty when the X server cannot have them.
    QList<QRect> twoMonitors(XObserver &x)
    {
        const QSize screen = x.size(x.root());
        const QList<QRect> halves{{0, 0, screen.width() / 2, screen.height()},
                                  {screen.width() / 2, 0, screen.width() / 2, screen.height()}};
        for (qsizetype i = 0; i < halves.size(); ++i) {
            const QRect &m = halves[i];
            const QString name = QStringLiteral("vellicor-style-%1").arg(i);
            const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                         .arg(m.width()).arg(m.width() / 4)
                                         .arg(m.height()).arg(m.height() / 4)
                                         .arg(m.x()).arg(m.y());
            if (!xrandr({QStringLiteral("--setmonitor"), name, geometry,
                         i == 0 ? connectedOutput() : QStringLiteral("none")}))
                return {};
            m_monitors.append(name);
        }
        return halves;
    }

    // A program whose wallpaper is set on the X server, showing the pictures
    // of its folder, its main window ready for the keyboard.
    struct OnX11 {
        platform::X11WallpaperSetter x11; // outlives the program that uses it
        ProgramFixture f;
        ui::Form1 *form1 = nullptr;

        explicit OnX11(const QImage &picture)
        {
            QVERIFY(picture.save(f.picture(QStringLiteral("picture.png"))));
            f.setSettings("5", "1", "1");
            f.program = std::make_unique<Program>(platform::Services{
                f.fakes.dialogs, x11, f.fakes.desktop, f.fakes.tray, f.fakes.clock,
                f.fakes.random, f.fakes.network});
            form1 = &f.startShown();
        }
        // The colour at a point of the root window's published picture, once
        // the picture asked for last is drawn.
        QRgb at(XObserver &x, QPoint point)
        {
            [this] { QVERIFY(x11.waitForIdle()); QVERIFY(x11.lastSucceeded()); }();
            return x.pixel(x.rootPixmap(), point).value_or(0);
        }
    };

private slots:
    void cleanup()
    {
        for (const QString &name : std::as_const(m_monitors))
            xrandr({QStringLiteral("--delmonitor"), name});
        m_monitors.clear();
    }

    // Each style on a screen twice as wide as high, from a portrait picture
    // (left half red, right half blue) and from one of a single grey pixel:
    // the colour at points given in parts of the screen.
    void laysPictureOnScreen_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QList<QRgb>>("colours");
        const QSize portrait(40, 80);
        const QList<QPointF> across{{0.05, 0.5}, {0.3, 0.5}, {0.45, 0.5},
                                    {0.55, 0.5}, {0.7, 0.5}, {0.95, 0.5}};
        QTest::newRow("Fill: the middle, cut") << int(PictureStyle::Fill) << portrait << across
                                               << QList<QRgb>{Red, Red, Red, Blue, Blue, Blue};
        QTest::newRow("Fit: whole, bands beside") << int(PictureStyle::Fit) << portrait << across
                                                  << QList<QRgb>{Green, Green, Red, Blue, Green, Green};
        QTest::newRow("Stretch: over all of it") << int(PictureStyle::Stretch) << portrait << across
                                                 << QList<QRgb>{Red, Red, Red, Blue, Blue, Blue};
        // 40 x 80 in the middle of 400 x 200: x from 180 to 220, y 60 to 140.
        QTest::newRow("Center: own size, bands around")
            << int(PictureStyle::Center) << portrait
            << QList<QPointF>{{0.46, 0.5}, {0.54, 0.5}, {0.3, 0.5}, {0.5, 0.1}, {0.5, 0.9}}
            << QList<QRgb>{Red, Blue, Green, Green, Green};
        // From the top left corner: red from x 0 to 20, blue 20 to 40, again.
        QTest::newRow("Tile: own size, repeated")
            << int(PictureStyle::Tile) << portrait
            << QList<QPointF>{{0.025, 0.1}, {0.075, 0.1}, {0.125, 0.9}, {0.175, 0.9}}
            << QList<QRgb>{Red, Blue, Red, Blue};
        QTest::newRow("Center: larger than the screen, cut evenly")
            << int(PictureStyle::Center) << QSize(800, 100)
            << QList<QPointF>{{0.05, 0.5}, {0.95, 0.5}, {0.5, 0.1}}
            << QList<QRgb>{Red, Blue, Green};
    }
    void laysPictureOnScreen()
    {
        QFETCH(int, style);
        QFETCH(QSize, picture);
        QFETCH(QList<QPointF>, points);
        QFETCH(QList<QRgb>, colours);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(bands(picture, {Red, Blue}).save(path));
        const QSize screen(400, 200);
        QString why;
        const QList<QImage> laid =
            platform::readStyledEach(path, {screen, {100, 100}},
                                     PictureLook{PictureStyle(style), Green}, &why);
        QVERIFY2(laid.size() == 2, qPrintable(why));
        QCOMPARE(laid[0].size(), screen);
        QCOMPARE(laid[1].size(), QSize(100, 100));
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QPoint at(int(points[i].x() * screen.width()), int(points[i].y() * screen.height()));
            QCOMPARE(QColor(laid[0].pixel(at)).name(), QColor(colours[i]).name());
        }
    }

    // The stored style and colour; anything damaged reads as Fill on black.
    void readsStoredLook_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-": no file
        QTest::addColumn<int>("style");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("no file") << QByteArray("-") << int(PictureStyle::Fill) << Black;
        QTest::newRow("fit on grey") << QByteArray("Fit\r\n#505050\r\n") << int(PictureStyle::Fit) << Grey;
        QTest::newRow("span, no colour") << QByteArray("Span\n") << int(PictureStyle::Span) << Black;
        QTest::newRow("unknown style") << QByteArray("Zoom\r\n#505050\r\n") << int(PictureStyle::Fill) << Black;
        QTest::newRow("damaged colour") << QByteArray("Tile\r\nmauve\r\n") << int(PictureStyle::Tile) << Black;
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x01", 4) << int(PictureStyle::Fill) << Black;
    }
    void readsStoredLook()
    {
        QFETCH(QByteArray, content);
        ProgramFixture f;
        if (content != "-")
            f.setData(QStringLiteral("PictureStyle.txt"), content);
        const PictureLook look = rotation::readPictureLook(f.dataFolder());
        QTEST(int(look.style), "style");
        QTEST(look.background, "colour");
    }

    // Chosen with the keyboard: stored, checked alone, given to the desktop
    // and the picture on screen set again in it. "Span" and a picture per
    // monitor clear each other; a style the desktop cannot show is disabled,
    // saying why.
    void chosenFromTheMenu()
    {
        ProgramFixture f;
        f.addPicture(QStringLiteral("a.png"));
        f.setSettings("5", "1", "1");
        f.fakes.wallpaper.layout = Monitors{true, 2, 0, {}};
        f.fakes.wallpaper.refusedStyles[PictureStyle::Tile] = QStringLiteral("Not here.");
        ui::Form1 &form1 = f.startShown();
        QCOMPARE(f.wallpapers(), QStringList{"a.png"});
        QVERIFY(form1.StyleItems[0]->isChecked());
        QVERIFY(!form1.StyleItems[4]->isEnabled());
        QCOMPARE(form1.StyleItems[4]->toolTip(), QStringLiteral("Not here."));

        test::chooseMenuItem(form1, form1.Options, Qt::Key_O, {2, 1}); // Fit
        QTRY_VERIFY(form1.StyleItems[1]->isChecked());
        QCOMPARE(f.fakes.wallpaper.look().style, PictureStyle::Fit);
        QCOMPARE(f.data("PictureStyle.txt"), QByteArray("Fit\r\n#000000\r\n"));
        QCOMPARE(f.wallpapers(), (QStringList{"a.png", "a.png"}));
        QCOMPARE(std::count_if(form1.StyleItems.cbegin(), form1.StyleItems.cend(),
                               [](const QAction *a) { return a->isChecked(); }),
                 1);

        f.fakes.dialogs.colours.push_back(QColor(80, 80, 80));
        test::chooseMenuItem(form1, form1.Options, Qt::Key_O, {3}); // Background Colour…
        QTRY_COMPARE(f.data("PictureStyle.txt"), QByteArray("Fit\r\n#505050\r\n"));
        QCOMPARE(f.fakes.wallpaper.look(), (PictureLook{PictureStyle::Fit, Grey}));
        QCOMPARE(f.wallpapers().size(), 3);
        // Cancelled: nothing changes.
        const qsizetype boxes = f.fakes.dialogs.boxes.size();
        test::chooseMenuItem(form1, form1.Options, Qt::Key_O, {3});
        QTRY_COMPARE(f.fakes.dialogs.boxes.size(), boxes + 1);
        QCOMPARE(f.wallpapers().size(), 3);

        test::chooseMenuItem(form1, form1.Options, Qt::Key_O, {1}); // a picture per monitor
        QTRY_VERIFY(form1.PicturePerMonitor->isChecked());
        // Tile is passed over, being disabled.
        test::chooseMenuItem(form1, form1.Options, Qt::Key_O, {2, 4}); // Span
        QTRY_VERIFY(form1.StyleItems[5]->isChecked());
        QVERIFY(!form1.PicturePerMonitor->isChecked());
        QCOMPARE(f.data("monitors.txt"), QByteArray("0\r\n"));
        QCOMPARE(f.data("PictureStyle.txt"), QByteArray("Span\r\n#505050\r\n"));

        // The spanned picture is set again at once, as Fill.
        const qsizetype set = f.wallpapers().size();
        test::chooseMenuItem(form1, form1.Options, Qt::Key_O, {1});
        QTRY_VERIFY(form1.PicturePerMonitor->isChecked());
        QVERIFY(form1.StyleItems[0]->isChecked());
        QCOMPARE(f.wallpapers().size(), set + 1);
        QCOMPARE(f.fakes.wallpaper.look().style, PictureStyle::Fill);
        QCOMPARE(f.data("PictureStyle.txt"), QByteArray("Fill\r\n#505050\r\n"));

        // Read again at the next start.
        f.fakes.wallpaper.setLook({});
        f.program.reset();
        f.program = std::make_unique<Program>(f.fakes.services());
        ui::Form1 &again = f.start();
        QVERIFY(again.StyleItems[0]->isChecked());
        QCOMPARE(f.fakes.wallpaper.look(), (PictureLook{PictureStyle::Fill, Grey}));
    }

    // On X11 with two monitors: Fit shows a portrait picture whole on each,
    // bands beside it in the colour chosen.
    void fitOnTwoMonitors()
    {
        XObserver x;
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !x.usable())
            QSKIP("needs a 24-bit X server in DISPLAY");
        const QList<QRect> monitors = twoMonitors(x);
        if (monitors.isEmpty())
            QSKIP("the X server does not take monitors from xrandr --setmonitor (RandR 1.5)");
        OnX11 program(bands({60, 120}, {Red, Blue}));
        ui::Form1 &form1 = *program.form1;
        const auto shows = [&](const QList<QRgb> &colours) {
            QStringList wrong;
            for (const QRect &m : monitors) {
                const int mid = m.center().y();
                const QList<QPoint> points{{m.left() + 4, mid}, {m.center().x() - 8, mid},
                                           {m.center().x() + 8, mid}, {m.right() - 4, mid}};
                for (qsizetype i = 0; i < points.size(); ++i) {
                    const QRgb seen = program.at(x, points[i]);
                    if (QColor(seen).name() != QColor(colours[i]).name())
                        wrong << QStringLiteral("%1,%2 %3").arg(points[i].x()).arg(points[i].y())
                                     .arg(QColor(seen).name());
                }
            }
            return wrong.join(u"; ");
        };
        // Covering, each monitor shows the middle of the picture.
        QCOMPARE(shows({Red, Red, Blue, Blue}), QString());

        test::chooseMenuItem(form1, form1.Options, Qt::Key_O, {2, 1});
        QTRY_VERIFY(form1.StyleItems[1]->isChecked());
        QCOMPARE(shows({Black, Red, Blue, Black}), QString());

        program.f.fakes.dialogs.colours.push_back(QColor(Green));
        test::chooseMenuItem(form1, form1.Options, Qt::Key_O, {3});
        QTRY_COMPARE(program.x11.look().background, Green);
        QCOMPARE(shows({Green, Red, Blue, Green}), QString());
    }

    // On X11 with two monitors: Span spreads a picture of three bands over
    // both, the left monitor showing the first band and the right the last,
    // where Fill shows the middle one on each.
    void spanOverTwoMonitors()
    {
        XObserver x;
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !x.usable())
            QSKIP("needs a 24-bit X server in DISPLAY");
        const QList<QRect> monitors = twoMonitors(x);
        if (monitors.isEmpty())
            QSKIP("the X server does not take monitors from xrandr --setmonitor (RandR 1.5)");
        const QSize screen = x.size(x.root());
        // Twice as wide as the screen's proportions: each band is two
        // thirds of a screen wide once the picture covers it.
        OnX11 program(bands({screen.width() * 2, screen.height()}, {Red, Green, Blue}));
        ui::Form1 &form1 = *program.form1;
        const QPoint left(monitors[0].left() + 8, screen.height() / 2);
        const QPoint right(monitors[1].right() - 8, screen.height() / 2);
        QCOMPARE(QColor(program.at(x, left)).name(), QColor(Green).name());
        QCOMPARE(QColor(program.at(x, right)).name(), QColor(Green).name());

        test::chooseMenuItem(form1, form1.Options, Qt::Key_O, {2, 5});
        QTRY_VERIFY(form1.StyleItems[5]->isChecked());
        QCOMPARE(QColor(program.at(x, left)).name(), QColor(Red).name());
        QCOMPARE(QColor(program.at(x, right)).name(), QColor(Blue).name());
        QCOMPARE(QColor(program.at(x, {screen.width() / 2, screen.height() / 2})).name(),
                 QColor(Green).name());
    }

    // On GNOME (the gsettings tool, settings kept in the temporary home): the
    // style and colour chosen in the menu are written into the desktop's own
    // keys with the picture set again.
    void chosenOnGnome()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
            QSKIP("gsettings is not installed (package libglib2.0-bin)");
        qputenv("GSETTINGS_BACKEND", "keyfile");
        const auto get = [](const char *key) {
            QProcess tool;
            tool.start(QStringLiteral("gsettings"),
                       {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"),
                        QLatin1String(key)});
            tool.waitForFinished();
            return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
        };
        platform::GnomeWallpaperSetter gnome; // outlives the program that uses it
        ProgramFixture f;
        f.addPicture(QStringLiteral("a.png"));
        f.setSettings("5", "1", "1");
        f.program = std::make_unique<Program>(
            platform::Services{f.fakes.dialogs, gnome, f.fakes.desktop, f.fakes.tray, f.fakes.clock,
                               f.fakes.random, f.fakes.network});
        ui::Form1 &form1 = f.startShown();
        QVERIFY(gnome.waitForIdle());
        QCOMPARE(get("picture-options"), QStringLiteral("'zoom'"));
        QVERIFY(form1.StyleItems[3]->isEnabled());

        // GNOME holds one picture for all monitors: the arrow keys pass over
        // the disabled "A Different Picture On Each Monitor".
        QVERIFY(!form1.PicturePerMonitor->isEnabled());
        test::chooseMenuItem(form1, form1.Options, Qt::Key_O, {1, 3}); // Center
        QTRY_VERIFY(form1.StyleItems[3]->isChecked());
        QVERIFY(gnome.waitForIdle());
        QVERIFY(gnome.lastSucceeded());
        QCOMPARE(get("picture-options"), QStringLiteral("'centered'"));

        f.fakes.dialogs.colours.push_back(QColor(80, 80, 80));
        test::chooseMenuItem(form1, form1.Options, Qt::Key_O, {2}); // Background Colour…
        QTRY_COMPARE(gnome.look().background, Grey);
        QVERIFY(gnome.waitForIdle());
        QCOMPARE(get("primary-color"), QStringLiteral("'#505050'"));
        QCOMPARE(get("color-shading-type"), QStringLiteral("'solid'"));
    }
};

int main(int argc, char **argv)
{
    // The windows are drawn off screen, with the keyboard; only the
    // wallpaper goes to the X server in DISPLAY.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestPictureStyle test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_picturestyle.moc"
