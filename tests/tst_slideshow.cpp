// The slide show: opened from the main window, run, timed and ended through
// the slide-show window's buttons, lists, keys and menus.

#include "slideshow/slideloader.h"
#include "slideshow/slidemath.h"
#include "support/programfixture.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form3.h"
#include "ui/imagebox.h"
#include "ui/label.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <optional>
#include <vector>

#include <png.h>

using namespace vellicor;

namespace {

// Picture i of a Show is filled with Colours[i], so the centre pixel of the slide tells which
// picture is on the screen.
const QColor Colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// A program whose main window shows a folder of small pictures, each its own
// colour, with the slide-show window opened from the main window's menu.
struct Show {
    // Builds the program with the given number of pictures, named a.png, b.png and so on, and
    // writes the order to orderslideshow.txt as one CRLF-ended line. It then starts with the main
    // window shown and opens the slide-show window through its menu.
    explicit Show(int pictures, QByteArray order = "1")
    {
        for (int i = 0; i < pictures; ++i)
            f.addPicture(QString(QChar(u'a' + i)) + QStringLiteral(".png"), Colours[i]);
        // A rotation that does not change within a test.
        f.setSettings("60", "1", "1");
        f.setData(QStringLiteral("orderslideshow.txt"), order + "\r\n");
        form1 = &f.startShown();
        // The Alt+S mnemonic reaches the menu through the active window, so the main window is
        // activated and waited for first.
        activate(*form1);
        QTest::keyClick(form1, Qt::Key_S, Qt::AltModifier); // "&Slide Show"
        // The slide-show window is fetched only after the menu has opened it.
        form3 = &f.program->forms.form3();
        QVERIFY(form3->isVisible());
        activate(*form3);
        // The tests tick the show themselves.
        blockTicks.emplace(form3->Timer1);
    }
    // QTest keys go to the active window; this waits until w is the active one.
    static void activate(QWidget &w)
    {
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    // Calls the timer's slot directly: with Timer1's signals blocked, only these calls move the
    // show on, one tick each.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            form3->Timer1_Timer();
    }
    // Polls for up to 20 seconds until the loader has no decode pending, so the next slide is
    // ready before a tick.
    void waitIdle() const { QTRY_VERIFY_WITH_TIMEOUT(!form3->slideLoader->busy(), 20000); }
    // The colour of the slide shown, or an invalid colour for none.
    QColor slide() const
    {
        const QImage &image = form3->Image1->picture();
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    }
    bool running() const { return form3->showRun.running; }
    // The count shown in the window title: from "(4) Slide Show - a.png - ..." the text up to the
    // first ')' is "(4", and mid(1) leaves "4".
    QString count() const { return form3->windowTitle().section(u')', 0, 0).mid(1); }

    test::ProgramFixture f;
    ui::Form1 *form1 = nullptr;
    ui::Form3 *form3 = nullptr;
    // Blocks Timer1 while it is held; reset() lets the timer fire again, and it must come before
    // the window that owns Timer1 is deleted.
    std::optional<QSignalBlocker> blockTicks;
};

// A 16-bit photograph-sized PNG of one colour, written row by row with
// libpng at its fastest compression: Qt would hold it whole at 8 bytes a
// pixel first.
bool writeDeepPng(const QString &path, QSize size, QColor colour)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Six bytes a pixel: three 16-bit samples, red, green and blue, with no alpha.
    std::vector<png_byte> row(std::size_t(size.width()) * 6);
    // Every pixel has the same colour, so this one row serves for every line of the picture.
    for (std::size_t x = 0; x < row.size(); x += 6) {
        // Big-endian 16-bit samples, as PNG stores them.
        const QRgba64 c = colour.rgba64();
        // Each sample is split high byte first: QColor(200, 30, 40) has a 16-bit red of 200 × 257
        // = 51400, written as 0xC8 then 0xC8.
        for (const auto &[at, value] : {std::pair{0, c.red()}, {2, c.green()}, {4, c.blue()}}) {
            row[x + at] = png_byte(value >> 8);
            row[x + at + 1] = png_byte(value & 0xff);
        }
    }
    // libpng jumps back here, with setjmp returning nonzero, on an error in the calls below; the
    // structures and the file are released and false is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // The fastest compression and no row filter keep the writing of 24 million pixels quick.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    // 16 bits per sample, RGB, no interlacing, matching the layout of the row buffer.
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 16,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size.height(); ++y)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // fclose flushes the last bytes, so its result decides success.
    return std::fclose(file) == 0;
}

} // namespace

class TestSlideShow : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheMainWindowsFolder()
    {
        Show s(3);
        QCOMPARE(s.form3->Dir1->path(), s.f.pictures());
        QCOMPARE(s.form3->File1->listIndex(), 0);
        QCOMPARE(s.form3->windowTitle(), QStringLiteral("Slide Show"));
        QVERIFY(!s.form1->isVisible());
        QVERIFY(!s.form3->EndShow->isEnabled());
        QVERIFY(!s.form3->Label6->isVisible());
        // Opening selects the first picture and makes it the program's current one.
        QCOMPARE(s.f.program->state.CurrentPicture, s.f.picture(QStringLiteral("a.png")));
        QVERIFY(s.form3->Label9->caption() != QStringLiteral("Image Info"));
        // Image2 gets its picture through the event loop, hence the poll.
        QTRY_VERIFY(s.form3->Image2->hasPicture());
        QCOMPARE(s.form3->Combo1->currentText(), QStringLiteral("5"));
    }

    void folderWithoutPicturesStartsNothing()
    {
        Show s(0);
        // Label6 shows while the folder holds no pictures; Command1 then leaves the window as it
        // was.
        QVERIFY(s.form3->Label6->isVisible());
        QCOMPARE(s.form3->File1->listIndex(), -1);
        QTest::mouseClick(s.form3->Command1, Qt::LeftButton);
        QVERIFY(!s.running());
        QVERIFY(s.form3->Label6->isVisible());
        QVERIFY(s.form3->Command1->isVisible());
        QCOMPARE(s.form3->windowTitle(), QStringLiteral("Slide Show"));
    }

    // The captions after each tick, and the picture shown after the last.
    void delay_data()
    {
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QString>("shownAfter");

        // The count drops by one each tick, and the picture changes when it reaches 0, where the
        // count starts again from the delay. Ticks 1 to 4 show 4, 3, 2, 1, and the fifth changes
        // the picture and shows 5; ten ticks change it twice, from a to c.
        QTest::newRow("5 changes on the fifth tick")
            << "5" << QStringList{"4", "3", "2", "1", "5", "4", "3", "2", "1", "5"} << "c.png";
        // Each tick changes the picture and starts the count again at 1.
        QTest::newRow("1 changes on every tick") << "1" << QStringList{"1", "1"} << "c.png";
        // From 0 or below the count only grows more negative and never meets 0 again.
        QTest::newRow("0 never changes")
            << "0" << QStringList{"-1", "-2", "-3", "-4", "-5", "-6"} << "a.png";
        QTest::newRow("negative never changes")
            << "-3" << QStringList{"-4", "-5", "-6", "-7", "-8", "-9"} << "a.png";
        // Text that is not a number counts like 0.
        QTest::newRow("not a number never changes")
            << "abc" << QStringList{"-1", "-2", "-3"} << "a.png";
        // 2.5 steps over 0, going from 0.5 to -0.5, so the change never comes.
        QTest::newRow("a fraction never changes")
            << "2.5" << QStringList{"1.5", "0.5", "-0.5", "-1.5"} << "a.png";
        // Only the leading 2 counts: the second and fourth ticks change the picture.
        QTest::newRow("a number followed by text counts by the number")
            << "2 s" << QStringList{"1", "2", "1", "2"} << "c.png";
    }
    void delay()
    {
        QFETCH(QString, delay);
        QFETCH(QStringList, counts);
        Show s(3);
        test::typeInto(*s.form3->Combo1, delay);
        QTest::mouseClick(s.form3->Command1, Qt::LeftButton);
        QVERIFY(s.running());
        // The delay appears in brackets exactly as typed.
        QCOMPARE(s.form3->windowTitle(),
                 u'(' + delay + QStringLiteral(") Slide Show - a.png - Images are shown in order"));
        QStringList seen;
        for (qsizetype i = 0; i < counts.size(); ++i) {
            s.tick();
            seen << s.count();
        }
        QCOMPARE(seen, counts);
        QTEST(s.form3->File1->fileName(), "shownAfter");
        QVERIFY(s.form3->windowTitle().endsWith(s.form3->File1->fileName() +
                                                QStringLiteral(" - Images are shown in order")));
    }

    // In order the steps count from the start of the show, not from the
    // picture it started with; in random order the shown picture never
    // comes twice in a row, and one picture alone stays.
    void order_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("menuItem"); // of "&Sequence": 0 in order, 1 random
        QTest::addColumn<int>("startAt");
        QTest::addColumn<QList<int>>("draws");
        QTest::addColumn<QList<int>>("positions"); // the start, then each change

        // In order, started on 2, the k-th change shows picture k modulo 3: 1, 2, 0, 1, 2, 0.
        QTest::newRow("three in order, started on the third")
            << 3 << 0 << 2 << QList<int>{} << QList<int>{2, 1, 2, 0, 1, 2, 0};
        // The shown picture is left out of the draw, so draw 0 from the one left always picks the
        // other.
        QTest::newRow("two at random alternate")
            << 2 << 1 << 0 << QList<int>{0, 0, 0, 0} << QList<int>{0, 1, 0, 1, 0};
        // Each draw indexes the pictures other than the one shown, in list order. With 0 shown,
        // draw 1 picks 2 from {1, 2}; with 2 shown, draw 0 picks 0 from {0, 1}.
        QTest::newRow("three at random step over the one shown")
            << 3 << 1 << 0 << QList<int>{1, 0, 0, 1} << QList<int>{0, 2, 0, 1, 2};
        // With one picture nothing is drawn and it stays on.
        QTest::newRow("one at random stays") << 1 << 1 << 0 << QList<int>{} << QList<int>{0, 0, 0};
    }
    void order()
    {
        QFETCH(int, pictures);
        QFETCH(int, menuItem);
        QFETCH(int, startAt);
        QFETCH(QList<int>, draws);
        QFETCH(QList<int>, positions);
        Show s(pictures);
        test::chooseMenuItem(*s.form3, s.form3->Sequence, Qt::Key_S, {menuItem});
        // The fake random source answers with these draws in turn.
        s.f.fakes.random.script.assign(draws.begin(), draws.end());
        test::chooseEntry(*s.form3->Combo1, 0); // "1"
        // Double-clicking a row starts the show from that picture.
        test::doubleClickRow(*s.form3->File1, startAt);
        QVERIFY(s.running());
        // A show begun by double-click runs with StretchMode 0.
        QCOMPARE(s.f.program->state.StretchMode, qint16(0));
        QList<int> seen{s.form3->File1->listIndex()};
        QList<QColor> colours;
        for (qsizetype i = 1; i < positions.size(); ++i) {
            // Decoded ahead of the tick, the next slide is on the screen at once.
            s.waitIdle();
            s.tick();
            seen << s.form3->File1->listIndex();
            colours << s.slide();
        }
        QCOMPARE(seen, positions);
        // colours[i] was seen after tick i + 1, so it belongs to positions[i + 1]; positions[0] is
        // the start.
        for (qsizetype i = 0; i < colours.size(); ++i)
            QCOMPARE(colours.at(i), Colours[positions.at(i + 1)]);
    }

    void orderMenus_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("menuItem");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("captionNote");

        QTest::newRow("in order") << QByteArray("0") << 0 << QByteArray("1\r\n")
                                  << "Images will rotate in the order that they appear on the list"
                                  << "IN ORDER" << " - Images are shown in order";
        QTest::newRow("random") << QByteArray("1") << 1 << QByteArray("0\r\n")
                                << "Images will rotate in random order"
                                << "RANDOM ORDER" << " - Images are shown in random order";
    }
    void orderMenus()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, menuItem);
        QFETCH(QString, note);
        QFETCH(QString, captionNote);
        // Each row stores a value other than the one its menu item writes, so the file check shows
        // the choice was saved.
        Show s(2, stored);
        test::chooseMenuItem(*s.form3, s.form3->Sequence, Qt::Key_S, {menuItem});
        QTEST(s.f.data(QStringLiteral("orderslideshow.txt")), "file");
        QCOMPARE(s.form3->Label2->caption(), note);
        // Exactly one message box, with the same note as Label2 and an exclamation icon.
        QCOMPARE(s.f.fakes.dialogs.boxes.size(), 1);
        QCOMPARE(s.f.fakes.dialogs.boxes.last().text, note);
        QTEST(s.f.fakes.dialogs.boxes.last().title, "title");
        QCOMPARE(s.f.fakes.dialogs.boxes.last().icon, platform::Icon::Exclamation);
        QTest::mouseClick(s.form3->Command1, Qt::LeftButton);
        // Starting the show puts the chosen order at the end of the title.
        QVERIFY(s.form3->windowTitle().endsWith(captionNote));
    }

    void fittedRect_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("client");
        QTest::addColumn<QRect>("place");

        // The expected places follow one rule: scale by the smaller of the two size ratios, round
        // the size half to even, then centre it with the offset also rounded half to even. For
        // example, 600x450 in 960x540 scales by 1.2 to 720x540, with a left of (960 - 720) / 2 =
        // 120.
        QTest::newRow("relatively taller touches top and bottom")
            << QSizeF(600, 450) << QSizeF(960, 540) << QRect(120, 0, 720, 540);
        QTest::newRow("relatively wider touches left and right")
            << QSizeF(600, 450) << QSizeF(600, 900) << QRect(0, 225, 600, 450);
        // 4x1 in 10x10 scales by 2.5 to a height of 2.5, rounded to 2, with a top of (10 - 2) / 2
        // = 4.
        QTest::newRow("half a height rounds to even")
            << QSizeF(4, 1) << QSizeF(10, 10) << QRect(0, 4, 10, 2);
        // A width of 4 in 5 leaves a left of 0.5, rounded to 0; in 7 it leaves 1.5, rounded to 2.
        QTest::newRow("half a left rounds down to even")
            << QSizeF(1, 1) << QSizeF(5, 4) << QRect(0, 0, 4, 4);
        QTest::newRow("half a left rounds up to even")
            << QSizeF(1, 1) << QSizeF(7, 4) << QRect(2, 0, 4, 4);
        // 8x6 in 800x500 scales by 83.33 to a width of 666.67, rounded to 667, with a left of (800
        // - 667) / 2 = 66.5, rounded to 66.
        QTest::newRow("a small picture is enlarged")
            << QSizeF(8, 6) << QSizeF(800, 500) << QRect(66, 0, 667, 500);
    }
    void fittedRect()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, client);
        QTEST(slideshow::fittedRect(picture, client), "place");
    }

    // A large photograph is decoded at the size it is shown, not whole, and
    // placed by the display mode chosen.
    void displayModes_data()
    {
        QTest::addColumn<bool>("stretch");
        QTest::newRow("normal size") << false;
        QTest::newRow("stretch screen") << true;
    }
    void displayModes()
    {
        QFETCH(bool, stretch);
        // Started with no pictures; the photograph is written afterwards, and the folder is read
        // again so the list shows it.
        Show s(0);
        QImage photo(1600, 1200, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        QVERIFY(photo.save(s.f.picture(QStringLiteral("photo.jpg")), "jpg"));
        s.form3->Dir1->setPath(s.f.pictures());
        test::clickRow(*s.form3->File1, 0);
        // Command3 starts a stretched show, Command1 one at normal size.
        QTest::mouseClick(stretch ? s.form3->Command3 : s.form3->Command1, Qt::LeftButton);
        QVERIFY(s.running());
        QTRY_VERIFY_WITH_TIMEOUT(s.form3->Image1->hasPicture(), 20000);
        const QRect client = s.form3->clientArea().rect();
        // A stretched show fills the client area; normal size places the 1600x1200 photograph by
        // fittedRect.
        const QRect place = stretch ? client : slideshow::fittedRect(QSizeF(1600, 1200), client.size());
        QTRY_COMPARE(s.form3->Image1->geometry(), place);
        const QSize decoded = s.form3->Image1->picture().size();
        // Decoded in device pixels: the placed size times the window's device pixel ratio.
        QCOMPARE(decoded, (QSizeF(place.size()) * s.form3->devicePixelRatioF()).toSize());
        QVERIFY(decoded.width() < 1600);
        QVERIFY(s.form3->Image1->isVisible());
        // Held by the show: the slide on the screen and at most one ahead.
        s.waitIdle();
        // At four bytes a pixel, the loader holds no more than one slide of the decoded size.
        QVERIFY(s.form3->slideLoader->heldBytes() <= decoded.width() * decoded.height() * 4);
    }

    // A picture that cannot be shown when it is due is skipped for the next.
    void unloadableIsSkipped_data()
    {
        QTest::addColumn<bool>("deleteWhileRunning");
        QTest::newRow("deleted while the show runs") << true;
        QTest::newRow("damaged") << false;
    }
    void unloadableIsSkipped()
    {
        QFETCH(bool, deleteWhileRunning);
        Show s(3);
        // The damaged case spoils b before the show starts; the other case deletes it later.
        if (!deleteWhileRunning)
            test::writeFile(s.f.picture(QStringLiteral("b.png")), "not a picture");
        // A delay of 1, so each tick changes the picture.
        test::chooseEntry(*s.form3->Combo1, 0); // "1"
        QTest::mouseClick(s.form3->Command1, Qt::LeftButton);
        QTRY_COMPARE(s.slide(), Colours[0]);
        s.waitIdle(); // b is decoded ahead
        if (deleteWhileRunning)
            QVERIFY(QFile::remove(s.f.picture(QStringLiteral("b.png"))));
        s.tick();
        QTRY_COMPARE(s.form3->File1->fileName(), QStringLiteral("c.png"));
        QTRY_COMPARE(s.slide(), Colours[2]);
        // With c named in the title, the one tick went past b straight to c.
        QVERIFY(s.form3->windowTitle().startsWith(QStringLiteral("(1) Slide Show - c.png")));
        QVERIFY(s.running());
        s.waitIdle();
        s.tick(); // and on from there
        QCOMPARE(s.form3->File1->fileName(), QStringLiteral("a.png"));
        QCOMPARE(s.slide(), Colours[0]);
        // Told once, as the rotation tells a picture it skips.
        QCOMPARE(s.f.fakes.tray.notes.size(), 1);
        QVERIFY(s.f.fakes.tray.notes.first().contains(s.f.picture(QStringLiteral("b.png"))));
        // Three more ticks pass b again, yet the note count stays at 1.
        s.tick(3);
        s.waitIdle();
        QCOMPARE(s.f.fakes.tray.notes.size(), 1);
    }

    // A 16-bit PNG of 6000 x 4000, which the rotation sets as the wallpaper,
    // is shown by the slide show too: through the wallpaper's reader, within
    // the budget for the slide's size.
    void deepPhotographIsShown()
    {
        Show s(0);
        const QColor colour(200, 30, 40);
        // 6000 x 4000 pixels at 6 bytes each make 144 million bytes of samples.
        QVERIFY(writeDeepPng(s.f.picture(QStringLiteral("deep.png")), QSize(6000, 4000), colour));
        s.form3->Dir1->setPath(s.f.pictures());
        test::clickRow(*s.form3->File1, 0);
        QTest::mouseClick(s.form3->Command1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s.form3->Image1->hasPicture(), 20000);
        // The 16-bit samples 51400, 7710 and 10280 come back as exactly 200, 30 and 40.
        QCOMPARE(s.slide(), colour);
        // No tray note, so the picture was not skipped.
        QVERIFY(s.f.fakes.tray.notes.isEmpty());
    }

    // The folder read again, nothing is highlighted: the show starts with
    // the first picture, and tells of nothing skipped.
    void startWithNothingHighlighted()
    {
        Show s(3);
        // Reading the folder again clears the highlight.
        s.form3->Dir1->setPath(s.f.pictures());
        QCOMPARE(s.form3->File1->listIndex(), -1);
        QTest::mouseClick(s.form3->Command1, Qt::LeftButton);
        QTRY_COMPARE(s.slide(), Colours[0]);
        QCOMPARE(s.form3->File1->fileName(), QStringLiteral("a.png"));
        QVERIFY(s.f.fakes.tray.notes.isEmpty());
    }

    void nothingLoadableLeavesTheSlideEmpty()
    {
        Show s(2);
        // Both files are damaged, so nothing in the folder can be decoded.
        for (const char *name : {"a.png", "b.png"})
            test::writeFile(s.f.picture(QString::fromLatin1(name)), "not a picture");
        test::chooseEntry(*s.form3->Combo1, 0);
        QTest::mouseClick(s.form3->Command3, Qt::LeftButton);
        s.waitIdle();
        QVERIFY(!s.form3->Image1->hasPicture());
        QVERIFY(s.running());
        // The show keeps running, and its slide stays empty through more ticks.
        s.tick(3);
        s.waitIdle();
        QVERIFY(!s.form3->Image1->hasPicture());
        QVERIFY(s.running());
    }

    // While a show runs only "&End Show" is offered; each way out gives the
    // window back as it was.
    void endShow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("End Show") << "menu";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("click on the slide") << "click";
    }
    void endShow()
    {
        QFETCH(QString, how);
        Show s(2);
        QTest::mouseClick(s.form3->Command3, Qt::LeftButton);
        QVERIFY(s.running());
        // A show started by Command3 runs with StretchMode 1.
        QCOMPARE(s.f.program->state.StretchMode, qint16(1));
        QVERIFY(s.form3->EndShow->isEnabled());
        for (QMenu *menu : {s.form3->Favorites, s.form3->History, s.form3->Display, s.form3->Sequence})
            QVERIFY(!menu->menuAction()->isVisible());
        QVERIFY(!s.form3->Exit->isVisible());
        // Of all the window's controls, only Image1 stays visible during a show.
        for (QWidget *w : s.form3->controls())
            QCOMPARE(w->isVisible(), w == s.form3->Image1);
        // The window maximises through the event loop, hence the poll.
        QTRY_VERIFY(s.form3->windowState() & Qt::WindowMaximized);
        QVERIFY(s.form3->Timer1->isActive());
        // One tick a second, so the delay counts seconds.
        QCOMPARE(s.form3->Timer1->interval(), 1000);
        QTRY_COMPARE(s.slide(), Colours[0]);

        if (how == u"menu") {
            QTest::keyClick(s.form3, Qt::Key_E, Qt::AltModifier);
        } else if (how == u"escape") {
            QTest::keyClick(s.form3, Qt::Key_Escape);
        } else {
            QTest::mouseClick(s.form3->Image1, Qt::LeftButton);
        }
        QVERIFY(!s.running());
        QCOMPARE(s.form3->windowTitle(), QStringLiteral("Slide Show"));
        QVERIFY(!s.form3->Image1->hasPicture());
        QVERIFY(!s.form3->Timer1->isActive());
        QVERIFY(!s.form3->EndShow->isEnabled());
        QTRY_VERIFY(!(s.form3->windowState() & Qt::WindowMaximized));
        for (QMenu *menu : {s.form3->Favorites, s.form3->History, s.form3->Display, s.form3->Sequence})
            QVERIFY(menu->menuAction()->isVisible());
        QVERIFY(s.form3->Exit->isVisible());
        for (QWidget *w : std::initializer_list<QWidget *>{s.form3->Command1, s.form3->Command3,
                                                           s.form3->File1, s.form3->Dir1,
                                                           s.form3->Combo1, s.form3->Image2,
                                                           s.form3->Label9})
            QVERIFY(w->isVisible());
        // Neither key nor click means anything once the show is over.
        QTest::mouseClick(s.form3->Image1, Qt::LeftButton);
        QVERIFY(s.form3->isVisible());
    }

    void exitGoesBackToTheMainWindow()
    {
        Show s(2);
        QTest::keyClick(s.form3, Qt::Key_X, Qt::AltModifier); // "E&xit"
        QVERIFY(!s.form3->isVisible());
        QVERIFY(s.form1->isVisible());
        QVERIFY(!s.form3->Timer1->isActive());
        // Exit hides the window but leaves it loaded, unlike closing it.
        QVERIFY(s.f.program->forms.isLoaded(3));
    }

    void minimiseLeavesTheMainWindowAlone()
    {
        Show s(2);
        test::chooseMenuItem(*s.form3, s.form3->Display, Qt::Key_D, {0}); // Minimize Vellicor
        QTRY_VERIFY(s.form3->windowState() & Qt::WindowMinimized);
        // The main window stays hidden while the slide-show window is minimised.
        QVERIFY(!s.form1->isVisible());
    }

    // Closing the window during a show ends the show and unloads the window;
    // its next use builds it afresh.
    void closeEndsTheShow()
    {
        Show s(2);
        // A delay other than the default 5, so a rebuilt window can be told apart by its combo.
        test::typeInto(*s.form3->Combo1, QStringLiteral("9"));
        QTest::mouseClick(s.form3->Command1, Qt::LeftButton);
        QVERIFY(s.running());
        // The QPointer turns null once the window is deleted.
        QPointer<ui::Form3> closed = s.form3;
        // Released first: the blocker restores Timer1's signal state when it goes, and Timer1 goes
        // with the window.
        s.blockTicks.reset();
        QVERIFY(s.form3->close());
        QVERIFY(!closed->isVisible());
        QVERIFY(!closed->Timer1->isActive());
        QVERIFY(closed->Favorites->menuAction()->isVisible());
        // The window is deleted later through the event loop, hence the poll.
        QTRY_VERIFY(closed.isNull());
        QVERIFY(!s.f.program->forms.isLoaded(3));
        QVERIFY(!s.form1->isVisible());
        // form3() builds a new window, which shows the default 5 again.
        QCOMPARE(s.f.program->forms.form3().Combo1->currentText(), QStringLiteral("5"));
    }

    // The window, and the program with it, may go while a slide decodes.
    void goesAwayWhileDecoding()
    {
        Show s(0);
        // Two 3000x2000 photographs keep the loader busy right after the start.
        QImage photo(3000, 2000, QImage::Format_RGB32);
        photo.fill(Qt::darkRed);
        for (const char *name : {"p.jpg", "q.jpg"})
            QVERIFY(photo.save(s.f.picture(QString::fromLatin1(name)), "jpg"));
        s.form3->Dir1->setPath(s.f.pictures());
        test::clickRow(*s.form3->File1, 0);
        QTest::mouseClick(s.form3->Command1, Qt::LeftButton);
        QVERIFY(s.form3->slideLoader->busy());
        // The blocker is released while Timer1 still exists.
        s.blockTicks.reset();
        // Destroying the program while a decode runs must end without a crash or a hang.
        s.f.program.reset();
    }
};

QTEST_MAIN(TestSlideShow)
#include "tst_slideshow.moc"
