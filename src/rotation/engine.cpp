#include "engine.h"

#include "app/program.h"
#include "app/startup.h"
#include "browse/folderlisting.h"
#include "browse/preview.h"
#include "platform/dialogs.h"
#include "platform/wallpaper.h"
#include "rotation/choice.h"
#include "rotation/countdown.h"
#include "rotation/delay.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form1.h"
#include "ui/imagebox.h"
#include "ui/label.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

namespace vellicor::rotation {

namespace {

QString indexFile(const Module1 &state)
{
    return settings::dataFile(state.DataFolder, QString::fromLatin1(settings::WallPaperIndex));
}

void writeIndex(const Module1 &state, int p)
{
    textfile::writeLines(indexFile(state), {textfile::computedNumber(p)});
}

// The stored position back at its default.
void resetIndex(const Module1 &state)
{
    textfile::writeLines(indexFile(state), {QStringLiteral("1")});
}

int readIndex(const Module1 &state)
{
    const QStringList lines = readSettings(settings::wallPaperIndex(state.DataFolder));
    return int(textfile::roundHalfEven(textfile::numericValue(lines.first())));
}

// The exclude list; created holding one empty line when missing.
QStringList excludeLines(const Module1 &state)
{
    const QString path = settings::dataFile(state.DataFolder, QString::fromLatin1(settings::Exclude));
    auto lines = textfile::readLines(path);
    if (!lines) {
        textfile::writeLines(path, {QString()});
        lines = textfile::readLines(path);
    }
    return lines.value_or(QStringList());
}

// Chooses the working position and selects it; false when the position does
// not exist in the list.
bool choose(Program &program, int &p)
{
    Module1 &state = program.state;
    ui::FileList &files = *program.forms.form1().File1;
    const int count = files.count();
    p = readIndex(state);
    if (state.ManualPick == 1) {
        // After a double-click the rotation goes on from the second picture,
        // or from the first when the list holds only one.
        p = count > 1 ? 1 : 0;
    } else {
        if (state.WallpaperOrder == 0)
            p = drawOtherPosition(p, count, program.services.random);
        if (p > count - 1) {
            p = 0;
            resetIndex(state);
        }
    }
    if (p < 0 || p >= count)
        return false;
    files.setListIndex(p);
    state.ManualPick = 0;
    state.CurrentPicture = browse::joinPath(program.forms.form1().Dir1->path(), files.fileName());
    return true;
}

} // namespace

void ChangeWallpaper(Program &program)
{
    Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    ui::FileList &files = *form1.File1;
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
    const QStringList excluded = excludeLines(state);
    // When every picture is excluded nothing new is shown. Otherwise list
    // order finds one within a pass; the bound only guards random order
    // against a generator that keeps drawing excluded pictures.
    const QString folder = form1.Dir1->path();
    const bool anyAllowed = std::any_of(files.entries().cbegin(), files.entries().cend(),
                                        [&](const QString &name) {
                                            return !isExcluded(browse::joinPath(folder, name), excluded);
                                        });
    int p = 0;
    bool found = false;
    for (int tries = 0; anyAllowed && !found && tries < 4 * count + 8; ++tries) {
        if (!choose(program, p)) {
            resetIndex(state); // a position the list does not have
            if (!choose(program, p))
                return;
        }
        if (isExcluded(state.CurrentPicture, excluded)) {
            p = p + 1 > count - 1 ? 0 : p + 1;
            writeIndex(state, p);
            continue;
        }
        found = true;
    }
    if (found) {
        program.services.wallpaper.setWallpaper(state.CurrentPicture);
        if (state.WallpaperOrder == 1)
            p = p + 1;
        if (p > count)
            p = 1;
        writeIndex(state, p);
    }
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
    const CountdownTexts texts =
        countdownTexts(state.Countdown, state.DelayTicks, state.DelayUnit, state.WallpaperOrder,
                       state.AppTitle, form1.File1->fileName());
    form1.Combo2->setCurrentText(texts.combo2);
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
    if (program.inTimerTick || program.forms.form1().File1->count() == 0)
        return;
    program.inTimerTick = true;
    UpdateCountdown(program);
    ChangeWallpaper(program);
    program.inTimerTick = false;
}

void ChangeToNextPicture(Program &program)
{
    Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    ui::FileList &files = *form1.File1;
    if (files.count() == 0)
        return;
    state.Countdown = state.DelayTicks;
    if (files.count() - state.CurrentIndex <= 1 || state.CurrentIndex < 0)
        state.CurrentIndex = 0;
    else
        state.CurrentIndex += 1;
    const int chosen = state.CurrentIndex;
    files.setListIndex(chosen); // previews it, which also moves CurrentIndex there
    state.CurrentPicture = browse::joinPath(form1.Dir1->path(), files.fileName());
    program.services.wallpaper.setWallpaper(state.CurrentPicture);
    // The position of the picture after this one, as list order would store it.
    writeIndex(state, chosen + 1);
}

void File1_DblClick(Program &program)
{
    Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    if (form1.File1->fileName().isEmpty())
        return;
    state.CurrentPicture = browse::joinPath(form1.Dir1->path(), form1.File1->fileName());
    program.services.wallpaper.setWallpaper(state.CurrentPicture);
    state.ManualPick = 1;
    state.Countdown = state.DelayTicks;
    UpdateCountdown(program);
    ChangeWallpaper(program);
}

void SetWallpaperOrder(Program &program, int order)
{
    Module1 &state = program.state;
    state.WallpaperOrder = order;
    textfile::writeLines(settings::dataFile(state.DataFolder, QString::fromLatin1(settings::Order)),
                         {QString::number(order)});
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
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const auto settings = readDelaySettings(state.TimerFile)) {
            state.DelayValue = settings->delayValue;
            state.DelayUnit = settings->delayUnit;
            state.DelayTicks = settings->delayTicks;
            state.Countdown = settings->delayTicks;
            state.ChangePending = 1;
            form1.show();
            if (form1.Dir1->setPath(settings->folder)) {
                if (form1.File1->count() > 0) {
                    form1.File1->setListIndex(0);
                    form1.Label6->hide();
                    form1.Timer1->start();
                    state.Countdown = -1;
                    ChangeWallpaper(program);
                    browse::PreviewPicture(program);
                } else {
                    form1.Label6->show();
                }
                return;
            }
        }
        // A delay of 2 seconds in the folder the folder box shows.
        textfile::writeLines(state.TimerFile, {QStringLiteral("2"), form1.Text1->text(),
                                               form1.Combo1->currentText(), QStringLiteral("2")});
    }
    // Neither folder exists: start with the no-pictures notice.
    form1.Label6->show();
}

} // namespace vellicor::rotation
