#include "startup.h"

#include "base/notices.h"
#include "desktops/wallpaper.h"
#include "browse/folderlisting.h"
#include "base/program.h"
#include "rotation/delay.h"
#include "rotation/engine.h"
#include "shell.h"
#include "state/datafolder.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/filelist.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/form4.h"
#include "ui/label.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTimer>

namespace vellicor {

namespace {

const QString InOrderText = QStringLiteral("Images will rotate in the order that they appear on the list");
const QString RandomText = QStringLiteral("Images will rotate in random order");

// The frame the window manager puts around a window, as far as it is known:
// a window not yet shown has none of its own, so it takes the main window's.
QMargins frameOf(const QWidget &window)
{
    const QMargins own(window.geometry().left() - window.frameGeometry().left(),
                       window.geometry().top() - window.frameGeometry().top(),
                       window.frameGeometry().right() - window.geometry().right(),
                       window.frameGeometry().bottom() - window.geometry().bottom());
    if (!own.isNull() || !window.isWindow())
        return own;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != &window && top->isVisible() && top->frameGeometry() != top->geometry())
            return frameOf(*top);
    }
    return own;
}

// A window's size with its frame.
QSize outerSize(const QWidget &window)
{
    const QMargins frame = frameOf(window);
    return window.size().grownBy(frame);
}

// Centres a window on the screen by its outer size (move() places the frame).
// One larger than the screen starts at its left or top edge, so that its
// title bar and the start of its controls stay on the monitor.
void centre(QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = outerSize(window);
    window.move(area.x() + qMax(0, (area.width() - outer.width()) / 2),
                area.y() + qMax(0, (area.height() - outer.height()) / 2));
}

} // namespace

QString orderNote(int order) { return order == 1 ? InOrderText : RandomText; }

namespace {

// What start-up sets on the favourites and slide-show windows. None of them
// shows at start, so each is built on its first use, after the tray icon,
// and takes this then: centred, the picture pattern, the slide-show order.
void prepareWindow(Program &program, int number)
{
    ui::Forms &forms = program.forms;
    switch (number) {
    case 2:
        centre(forms.form2());
        break;
    case 3: {
        ui::Form3 &form3 = forms.form3();
        form3.File1->setPattern(QString::fromLatin1(browse::PicturePattern));
        centre(form3);
        form3.ForePicture1->resize(outerSize(form3));
        form3.Label2->setCaption(orderNote(program.state.SlideShowOrder));
        break;
    }
    case 4:
        centre(forms.form4());
        break;
    default:
        break;
    }
}

} // namespace

void StartUp(Program &program)
{
    Module1 &state = program.state;
    ui::Forms &forms = program.forms;
    ui::Form1 &form1 = forms.form1();

    // The main window is not shown yet: start-up tells the window manager
    // once, at its end, what becomes of it (shown, minimised, or in the
    // tray). Shown, minimised and restored in one burst, it was iconified
    // and back, or left unmanaged, off screen, by a busy window manager.
    form1.List1->hide();
    const QString pattern = QString::fromLatin1(browse::PicturePattern);
    form1.File1->setPattern(pattern);
    form1.Timer1->stop();
    state.EditNoticePending = 1;
    state.AppTitle = QStringLiteral("VELLICOR");
    form1.setWindowTitle(state.AppTitle);

    centre(form1);

    state.ChangePending = 1;
    state.DefaultDataFolder = defaultDataFolder();
    // The very first start shows the main window, so that a new user sees
    // where to begin rather than only an icon in the tray.
    const bool firstStart = !QDir(state.DefaultDataFolder).exists();
    const DataFolderResult folder = InitDataFolder(
        state, program.services.dialogs, [&program] { return program.shuttingDown; });
    if (folder.quit)
        return;
    if (!folder.warning.isEmpty())
        TellOnce(program, QStringLiteral("data-folder"), folder.warning);
    // The tray icon comes as soon as the program knows it will run: the tray
    // takes it in while the rest of start-up goes on. What start-up does to
    // the main window is decided at its end, as before.
    AddTrayIcon(program);

    rotation::LoadTimerSettings(program);
    rotation::FillDelayLists(program);

    const auto readNumber = [&program](const SettingsFile &file) {
        QString note;
        const int value = readSettingsNumber(file, &note);
        if (!note.isEmpty())
            TellOnce(program, QStringLiteral("large:") + file.path, note);
        return value;
    };
    state.WallpaperOrder = readNumber(settings::order(state.DataFolder));
    form1.Label13->setCaption(orderNote(state.WallpaperOrder));
    state.SlideShowOrder = readNumber(settings::orderSlideShow(state.DataFolder));
    forms.setPrepare([&program](int number) { prepareWindow(program, number); });

    rotation::StartRotation(program);
    form1.Timer1->start();
    const QString wallpaperProblem = program.services.wallpaper.startProblem();
    if (!wallpaperProblem.isEmpty())
        TellOnce(program, QStringLiteral("wallpaper-start"), wallpaperProblem);
    ShowMainWindowAtStart(program, firstStart);
}

} // namespace vellicor
