#include "delay.h"

#include "base/notices.h"
#include "base/program.h"
#include "browse/preview.h"
#include "platform/dialogs.h"
#include "rotation/countdown.h"
#include "rotation/engine.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/design.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form1.h"
#include "ui/label.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

namespace vellicor::rotation {

void LoadTimerSettings(Program &program)
{
    Module1 &state = program.state;
    state.TimerFile =
        settings::dataFile(state.DataFolder, QString::fromLatin1(settings::WallPaperTimer));
    state.Countdown = 0;
    QString note;
    const QStringList lines = readSettings(
        settings::wallPaperTimer(state.TimerFile, program.forms.form1().Text1->text()), &note);
    if (!note.isEmpty())
        TellOnce(program, QStringLiteral("large:") + state.TimerFile, note);
    state.DelayValue = lines.at(0);
    state.DelayUnit = lines.at(3);
}

void FillDelayLists(Program &program)
{
    ui::Form1 &form1 = program.forms.form1();
    form1.Combo1->clear();
    form1.Combo2->clear();
    form1.Combo2->addItem(QStringLiteral("Minutes"));
    form1.Combo2->addItem(QStringLiteral("Seconds"));
    for (int i = 1; i <= 60; ++i)
        form1.Combo1->addItem(QString::number(i));
    ShowDelaySettings(program);
}

void ShowDelaySettings(Program &program)
{
    const Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    const CountdownTexts texts =
        countdownTexts(state.Countdown, state.DelayTicks, state.DelayUnit, state.WallpaperOrder,
                       state.AppTitle, form1.File1->fileName());
    ui::design::showComboText(*form1.Combo1, state.DelayValue);
    ui::design::showComboText(*form1.Combo2, texts.combo2);
    if (state.DelayTicks > 0)
        form1.Label2->setCaption(texts.label2);
}

namespace {

// Writes the timer settings; a failure is told once and the rotation goes on
// with the values in memory.
void saveTimerLines(Program &program, const QStringList &lines, bool onlyWhenChanged)
{
    const QString &file = program.state.TimerFile;
    if (onlyWhenChanged && textfile::readLines(file) == lines)
        return;
    // A folder whose name holds a line break would become two lines and push
    // the unit out of its place: the file keeps what it holds.
    for (const QString &line : lines) {
        if (!textfile::holdsLineBreak(line))
            continue;
        const QString text = textfile::lineBreakRefusal(
            line, QString::fromLatin1(settings::WallPaperTimer));
        if (onlyWhenChanged) // on the way out: nothing waits on a box
            TellOnce(program, QStringLiteral("timer-line-break"), text);
        else
            program.services.dialogs.message(text, platform::Icon::Exclamation,
                                             platform::Buttons::Ok,
                                             QStringLiteral("SETTINGS NOT SAVED"));
        return;
    }
    // A line kept as it was keeps its bytes, whatever their encoding.
    int error = 0;
    if (!textfile::rewriteLines(file, lines, &error)) {
        TellOnce(program, QStringLiteral("timer"),
                 QStringLiteral("Vellicor could not save its settings to %1: %2. It goes on "
                                "with them in memory.")
                     .arg(file, textfile::failureText(error)));
    }
}

} // namespace

void ApplyDelay(Program &program, int mode)
{
    Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    RotationWork &work = program.rotation;
    form1.Label6->setVisible(form1.File1->count() == 0);
    if (mode != 1) // the user chose: what is shown is what is meant from now on
        work.storedUnusableDelay.clear();
    const QStringList lines = timerLinesToSave({form1.Combo1->currentText(), state.DelayValue,
                                                work.storedUnusableDelay, form1.Text1->text(),
                                                work.missingFolder, state.DelayUnit});
    saveTimerLines(program, lines, mode == 1);
    if (mode == 1)
        return;

    // The values just saved take effect, whether or not the disk took them.
    const auto ticks = delayTicksOf(lines.at(0));
    if (ticks) {
        state.DelayValue = lines.at(0);
        state.DelayTicks = *ticks;
    }
    state.Countdown = state.DelayTicks;
    state.ChangePending = 1;
    form1.Dir1->setPath(form1.Dir1->path()); // the folder is read again
    if (form1.File1->count() > 0) {
        form1.File1->setListIndex(0);
        form1.Timer1->start();
        state.Countdown = -1;
        ChangeWallpaper(program);
        browse::PreviewPicture(program);
    }
    ShowDelaySettings(program);
}

void ApplyTypedDelay(Program &program)
{
    ui::Form1 &form1 = program.forms.form1();
    const std::optional<qint16> ticks = delayTicksOf(form1.Combo1->currentText().trimmed());
    if (!ticks) {
        ui::design::showComboText(*form1.Combo1, program.state.DelayValue);
        QApplication::beep();
        return;
    }
    // As the whole number it counts as ("2.5" counts 2), so that the box, the
    // label and the file agree; text and entry in step first, so that the
    // box itself applies nothing more.
    ui::design::showComboText(*form1.Combo1, QString::number(*ticks));
    ApplyDelay(program, 0);
}

void ToggleDelayUnit(Program &program, int chosenEntry)
{
    Module1 &state = program.state;
    const QString chosen = chosenEntry == 0 ? QStringLiteral("1") : QStringLiteral("2");
    const bool inMinutes = textfile::numericValue(state.DelayUnit) == 1;
    if (inMinutes == (chosen == u"1")) {
        ShowDelaySettings(program);
        return;
    }
    state.DelayUnit = chosen;
    ApplyDelay(program, 0);
}

} // namespace vellicor::rotation
