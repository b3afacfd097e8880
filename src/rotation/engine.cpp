#include "engine.h"

#include "app/startup.h"
#include "base/notices.h"
#include "base/program.h"
#include "browse/folderlisting.h"
#include "pictures/imageprobe.h"
#include "browse/preview.h"
#include "platform/dialogs.h"
#include "desktops/wallpaper.h"
#include "rotation/countdown.h"
#include "rotation/delay.h"
#include "rotation/monitors.h"
#include "rotation/picturelook.h"
#include "rotation/nextpicture.h"
#include "rotation/readiness.h"
#include "rotation/userpick.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/design.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form1.h"
#include "ui/imagebox.h"
#include "ui/label.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace vellicor::rotation {

namespace {

// Where the rotation runs while its own folder is missing: the user's
// pictures folder (XDG_PICTURES_DIR) when it is there, else the home folder.
QString standInFolder(const QString &missing)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && pictures != missing && QFileInfo(pictures).isDir()
               ? pictures
               : QDir::homePath();
}

// While the stand-in folder holds no pictures either, nothing counts down:
// the caption and the labels say what the rotation waits for, instead of
// the last count and the picture of the folder that went.
void showWaitingFor(Program &program, const QString &missing)
{
    ui::Form1 &form1 = program.forms.form1();
    form1.setWindowTitle(QStringLiteral("%1 - waiting for %2").arg(program.state.AppTitle, missing));
    form1.Label4->setCaption(QStringLiteral("Waiting for the picture folder"));
    form1.Label12->setCaption(QString());
    form1.Label9->setCaption(QStringLiteral("Image Info"));
    form1.Label9->setToolTip(QString());
    form1.Image1->clearPicture();
    program.state.CurrentPicture.clear();
}

QString missingFolderText(const QString &missing, const QString &shown)
{
    return QStringLiteral("The picture folder %1 is not there (a drive not mounted?). Vellicor "
                          "shows the pictures of %2 until it returns.")
        .arg(missing, shown);
}

// Makes the first change in the folder now shown, or shows the notice.
void startOnShownFolder(Program &program)
{
    Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    if (form1.File1->count() > 0) {
        form1.File1->setListIndex(0);
        form1.Label6->hide();
        form1.Timer1->start();
        state.Countdown = -1;
        ChangeWallpaper(program);
        browse::PreviewPicture(program);
    } else {
        form1.Label6->show();
        if (!program.rotation.missingFolder.isEmpty())
            showWaitingFor(program, program.rotation.missingFolder);
    }
}

// The folder shown went away while the rotation ran (a drive pulled out):
// handled as a folder missing at start is. The user is told once, the
// rotation goes on in the stand-in folder, and the folder is watched for
// and taken up again when it returns. False while the folder is there.
bool leaveGoneFolder(Program &program)
{
    Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    RotationWork &work = program.rotation;
    const QString gone = form1.Dir1->path();
    if (gone.isEmpty() || QFileInfo(gone).isDir())
        return false;
    const QString folder = standInFolder(gone);
    if (!form1.Dir1->setPath(folder))
        return false;
    // Already running on a stand-in: the folder waited for stays the same.
    if (work.missingFolder.isEmpty()) {
        work.missingFolder = gone;
        program.folderWatch.watch(gone);
    }
    TellOnce(program, QStringLiteral("missing:") + gone, missingFolderText(gone, folder));
    state.ChangePending = 1;
    state.Countdown = state.DelayTicks;
    startOnShownFolder(program);
    return true;
}

// Whether the folder lists a picture whose header can be read.
bool holdsReadablePicture(const QString &folder)
{
    const QStringList names =
        browse::listFiles(folder, QString::fromLatin1(browse::PicturePattern));
    return std::any_of(names.cbegin(), names.cend(), [&folder](const QString &name) {
        const browse::ImageInfo info = browse::GetImageInfo(browse::joinPath(folder, name));
        return info.width > 0 && info.height > 0;
    });
}

// Where the rotation runs while the pictures of folder are gone: the
// pictures folder, else the home folder, never folder itself.
QString standInFor(const QString &folder)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    for (const QString &candidate : {pictures, QDir::homePath()}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir() &&
            QDir::cleanPath(candidate) != folder)
            return candidate;
    }
    return QDir::rootPath();
}

// Most pictures of the folder went at once: a drive unmounted under its
// mount point leaves the folder there, empty. The folder is read again, and
// while it still holds a picture that can be read (many were moved away),
// the rotation goes on with what is there now. Otherwise it is left as a
// missing folder is: told once, the rotation goes on in the stand-in, and
// the folder is watched and taken up again once it holds a picture that
// can be read (the drive mounted again). False when nothing could be done.
bool leaveEmptiedFolder(Program &program)
{
    Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    RotationWork &work = program.rotation;
    work.folderEmptied = false;
    const QString folder = form1.Dir1->path();
    // Emptied again while it is read again: it is left at once.
    if (!work.readingAgain && holdsReadablePicture(folder)) {
        work.readingAgain = true;
        const bool read = form1.Dir1->setPath(folder);
        if (read) {
            state.ChangePending = 1;
            state.Countdown = state.DelayTicks;
            startOnShownFolder(program);
        }
        work.readingAgain = false;
        if (read)
            return true;
    }
    const QString standIn = standInFor(folder);
    if (!form1.Dir1->setPath(standIn))
        return false;
    // Already running on a stand-in: the folder waited for stays the same.
    if (work.missingFolder.isEmpty()) {
        work.missingFolder = folder;
        program.folderWatch.watch(folder, 60000, holdsReadablePicture);
    }
    TellOnce(program, QStringLiteral("missing:") + folder,
             QStringLiteral("The pictures of %1 cannot be read any more (a drive unmounted?). "
                            "Vellicor shows the pictures of %2 until they return.")
                 .arg(folder, standIn));
    state.ChangePending = 1;
    state.Countdown = state.DelayTicks;
    startOnShownFolder(program);
    return true;
}

// Nothing could be set because the pictures were still being written (a
// folder copied in just now): the change is made again once they have
// settled, not a whole delay later.
void changeWhenWritten(Program &program)
{
    const quint64 queued = ++program.rotation.queuedChange;
    QTimer::singleShot(SettleMs + 100, &program.forms.form1(), [&program, queued] {
        // A change made meanwhile, or a later wait, takes its place.
        if (program.rotation.queuedChange != queued || program.shuttingDown ||
            program.forms.form1().File1->count() == 0)
            return;
        program.state.ChangePending = 1;
        program.state.Countdown = -1;
        ChangeWallpaper(program);
    });
}

// Names the picture a change set: selected (and so previewed) in the file
// list, or, while the user holds the selection on a picture of their own,
// named in the caption only. Returns its path.
QString showChosen(Program &program, int position, bool held)
{
    ui::Form1 &form1 = program.forms.form1();
    const QString path = browse::joinPath(form1.Dir1->path(), form1.File1->item(position));
    if (held) {
        program.rotation.heldCaptionName = form1.File1->item(position);
        // The change-now button goes on from the picture set.
        program.state.CurrentIndex = position;
    } else {
        form1.File1->setListIndex(position);
        program.state.CurrentPicture = path;
    }
    return path;
}

} // namespace

void ChangeWallpaper(Program &program)
{
    Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    ui::FileList &files = *form1.File1;
    // A change is due: it is made where the pictures are.
    if (state.Countdown == -1 && leaveGoneFolder(program))
        return;
    const int count = files.count();
    if (count == 0) {
        form1.Label6->show();
        if (state.NoPicturesNoticed == 0) {
            form1.Timer1->stop();
            form1.show();
        }
        state.NoPicturesNoticed = 1;
        return;
    }
    form1.Label6->hide();
    if (state.Countdown != -1)
        return;

    state.Countdown = state.DelayTicks;
    RefreshExcludeList(program);
    int p = 0;
    const bool held = SelectionHeldByUser(program);
    if (const auto monitors = MonitorsForEachPicture(program)) {
        // A picture per monitor: the primary monitor's is selected, previewed
        // and named.
        if (const std::optional<int> primary = SetPictureOnEachMonitor(program, *monitors)) {
            showChosen(program, *primary, held);
            ++program.rotation.queuedChange;
            PrefetchEachMonitor(program, *monitors);
        } else if (program.rotation.folderEmptied) {
            if (leaveEmptiedFolder(program))
                return;
        } else if (program.rotation.passedOverWrites) {
            changeWhenWritten(program);
        }
    } else if (const std::optional<int> chosen = ChooseNextPicture(program, p)) {
        // Only the picture that is set is selected (and so previewed).
        program.services.wallpaper.setWallpaper(showChosen(program, *chosen, held));
        if (state.WallpaperOrder == 1)
            p = p + 1;
        if (p > count)
            p = 1;
        WriteRotationIndex(program, p);
        PrefetchNextPicture(program);
        ++program.rotation.queuedChange;
    } else if (program.rotation.folderEmptied) {
        if (leaveEmptiedFolder(program))
            return;
    } else if (program.rotation.passedOverWrites) {
        changeWhenWritten(program);
    }
    if (!held)
        state.CurrentIndex = files.listIndex();
    if (state.ChangePending == 1) {
        state.ChangePending = 0;
        UpdateCountdown(program);
    }
}

void UpdateCountdown(Program &program)
{
    Module1 &state = program.state;
    if (state.ChangePending == 1) {
        state.Countdown = -1;
        ChangeWallpaper(program);
        return;
    }
    ui::Form1 &form1 = program.forms.form1();
    form1.Timer1->stop();
    const QString &held = program.rotation.heldCaptionName;
    const CountdownTexts texts =
        countdownTexts(state.Countdown, state.DelayTicks, state.DelayUnit, state.WallpaperOrder,
                       state.AppTitle, held.isEmpty() ? form1.File1->fileName() : held);
    ui::design::showComboText(*form1.Combo2, texts.combo2);
    form1.Timer1->setInterval(texts.interval);
    state.Countdown -= 1;
    form1.Label4->setCaption(texts.label4);
    form1.Label12->setCaption(texts.label12);
    form1.setWindowTitle(texts.caption);
    form1.Label2->setCaption(texts.label2);
    form1.Timer1->start();
    if (state.Countdown == -1)
        state.ChangePending = 1;
}

void Timer1_Timer(Program &program)
{
    // A message box opened by the change (a picture that cannot be read) runs
    // its own event loop, in which the timer goes on ticking: one tick at a time.
    if (program.inTimerTick)
        return;
    // An empty list makes no change, so its folder's going is looked for here.
    if (program.forms.form1().File1->count() == 0) {
        leaveGoneFolder(program);
        return;
    }
    program.inTimerTick = true;
    UpdateCountdown(program);
    ChangeWallpaper(program);
    program.inTimerTick = false;
}

void ChangeToNextPicture(Program &program, bool inWindow)
{
    Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    ui::FileList &files = *form1.File1;
    if (leaveGoneFolder(program) || files.count() == 0)
        return;
    // The next entry of the list that the rotation itself would set: the
    // exclude list and unreadable pictures apply here too.
    RefreshExcludeList(program);
    const auto monitors = MonitorsForEachPicture(program);
    // With a picture per monitor the change is the one a due change makes.
    const std::optional<int> chosen = monitors ? SetPictureOnEachMonitor(program, *monitors)
                                               : NextListedPicture(program, state.CurrentIndex);
    if (!chosen) {
        if (program.rotation.folderEmptied)
            leaveEmptiedFolder(program);
        return;
    }
    // Asked for from outside the window, it leaves a selection the user
    // holds where it is, as a timed change does.
    const bool held = !inWindow && SelectionHeldByUser(program);
    state.CurrentIndex = *chosen;
    const QString path = showChosen(program, *chosen, held);
    if (!monitors) {
        program.services.wallpaper.setWallpaper(path);
        // The position of the picture after this one, as list order would store it.
        WriteRotationIndex(program, *chosen + 1);
    }
    ++program.rotation.queuedChange;
    // The full delay from now, and the caption names the new picture at once.
    state.ChangePending = 0;
    state.Countdown = state.DelayTicks;
    UpdateCountdown(program);
    if (monitors)
        PrefetchEachMonitor(program, *monitors);
    else
        PrefetchNextPicture(program);
}

void File1_DblClick(Program &program)
{
    Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    if (form1.File1->fileName().isEmpty())
        return;
    const QString picked = browse::joinPath(form1.Dir1->path(), form1.File1->fileName());
    if (!PickedPictureUsable(program, picked))
        return;
    state.CurrentPicture = picked;
    // With a picture per monitor it takes the primary monitor's place, and
    // the others keep theirs while the same monitors are connected.
    RotationWork &work = program.rotation;
    const auto monitors = MonitorsForEachPicture(program);
    if (monitors && work.shownPaths.size() == qsizetype(monitors->count) &&
        work.shownPrimary == monitors->primary) {
        work.shownPaths[monitors->primary] = state.CurrentPicture;
        program.services.wallpaper.setWallpapers(work.shownPaths);
    } else {
        program.services.wallpaper.setWallpaper(state.CurrentPicture);
    }
    ++program.rotation.queuedChange;
    state.ManualPick = 1;
    state.Countdown = state.DelayTicks;
    UpdateCountdown(program);
    ChangeWallpaper(program);
}

void SetWallpaperOrder(Program &program, int order)
{
    Module1 &state = program.state;
    state.WallpaperOrder = order;
    const QString file = settings::dataFile(state.DataFolder, QString::fromLatin1(settings::Order));
    int error = 0;
    if (!textfile::writeLines(file, {QString::number(order)}, &error)) {
        TellOnce(program, QStringLiteral("order"),
                 QStringLiteral("Vellicor could not save the order to %1: %2. It goes on with "
                                "it in memory.")
                     .arg(file, textfile::failureText(error)));
    }
    const QString note = orderNote(order);
    program.forms.form1().Label13->setCaption(note);
    program.services.dialogs.message(note, platform::Icon::Exclamation, platform::Buttons::Ok,
                                     order == 1 ? QStringLiteral("IN ORDER")
                                                : QStringLiteral("RANDOM ORDER"));
}

void StartRotation(Program &program)
{
    Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    RotationWork &work = program.rotation;
    auto lines = textfile::readLines(state.TimerFile);
    if (!lines || lines->size() < 4) // not even the repaired file could be read
        lines = settings::wallPaperTimer(state.TimerFile, form1.Text1->text()).defaults;

    // What the file holds stays there; where it cannot be used the rotation
    // runs on stand-ins in memory until the user chooses, or the folder returns.
    std::optional<qint16> ticks = delayTicksOf(lines->at(0));
    state.DelayValue = lines->at(0);
    work.storedUnusableDelay.clear();
    if (!ticks) {
        work.storedUnusableDelay = lines->at(0);
        state.DelayValue = QStringLiteral("2");
        ticks = 2;
        TellOnce(program, QStringLiteral("delay"),
                 QStringLiteral("The delay \u201c%1\u201d in %2 is not one Vellicor can count "
                                "down (1 to 32767); it uses 2 until you choose another.")
                     .arg(lines->at(0), state.TimerFile));
    }
    state.DelayUnit = lines->at(3);
    state.DelayTicks = *ticks;
    state.Countdown = *ticks;
    state.ChangePending = 1;
    // The main window is shown by start-up, once it knows how.

    const QString stored = lines->at(1);
    QString folder = stored;
    work.missingFolder.clear();
    if (!QFileInfo(stored).isDir()) {
        folder = standInFolder(stored);
        if (!stored.isEmpty() && stored != folder) {
            work.missingFolder = stored;
            program.folderWatch.watch(stored);
            TellOnce(program, QStringLiteral("missing:") + stored,
                     missingFolderText(stored, folder));
        }
    }
    form1.Dir1->setPath(folder);
    work.settingsLoaded = true;
    LoadPicturePerMonitor(program);
    LoadPictureLook(program);
    ShowDelaySettings(program);
    startOnShownFolder(program);
}

void FolderReturned(Program &program, const QString &folder)
{
    RotationWork &work = program.rotation;
    if (work.missingFolder != folder)
        return;
    work.missingFolder.clear();
    Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    if (!form1.Dir1->setPath(folder))
        return;
    state.ChangePending = 1;
    state.Countdown = state.DelayTicks;
    startOnShownFolder(program);
}

void ForgetMissingFolder(Program &program)
{
    // Nothing is waited for any more; the next tick with pictures draws the
    // countdown again.
    if (!program.rotation.missingFolder.isEmpty() && program.forms.form1().File1->count() == 0) {
        program.forms.form1().setWindowTitle(program.state.AppTitle);
        program.forms.form1().Label4->setCaption(QString());
    }
    program.rotation.missingFolder.clear();
    program.folderWatch.stop();
}

} // namespace vellicor::rotation
