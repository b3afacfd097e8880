#include "delay.h"

#include "app/program.h"
#include "browse/preview.h"
#include "rotation/engine.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form1.h"
#include "ui/label.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <limits>

namespace vellicor::rotation {

std::optional<qint16> delayTicksOf(const QString &delayValue)
{
    const double rounded = textfile::roundHalfEven(textfile::numericValue(delayValue));
    if (rounded < std::numeric_limits<qint16>::min() || rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(rounded);
}

std::optional<DelaySettings> readDelaySettings(const QString &timerFile)
{
    const auto lines = textfile::readLines(timerFile);
    if (!lines || lines->size() < 4)
        return std::nullopt;
    const auto ticks = delayTicksOf(lines->at(0));
    if (!ticks)
        return std::nullopt;
    return DelaySettings{lines->at(0), lines->at(1), lines->at(3), *ticks};
}

void LoadTimerSettings(Program &program)
{
    Module1 &state = program.state;
    state.TimerFile =
        settings::dataFile(state.DataFolder, QString::fromLatin1(settings::WallPaperTimer));
    state.Countdown = 0;
    const QStringList lines = readSettings(
        settings::wallPaperTimer(state.TimerFile, program.forms.form1().Text1->text()));
    state.DelayValue = lines.at(0);
    state.DelayUnit = lines.at(3);
}

void FillDelayLists(Program &program)
{
    ui::Form1 &form1 = program.forms.form1();
    form1.Combo1->clear();
    form1.Combo2->addItem(QStringLiteral("Minutes"));
    form1.Combo2->addItem(QStringLiteral("Seconds"));
    for (int i = 1; i <= 60; ++i)
        form1.Combo1->addItem(QString::number(i));
    form1.Combo1->setCurrentText(program.state.DelayValue);
}

void ApplyDelay(Program &program, int mode)
{
    Module1 &state = program.state;
    ui::Form1 &form1 = program.forms.form1();
    form1.Label6->setVisible(form1.File1->count() == 0);
    const QString delay = form1.Combo1->currentText();
    textfile::writeLines(state.TimerFile, {delay, form1.Text1->text(), delay, state.DelayUnit});
    if (mode == 1)
        return;

    const auto settings = readDelaySettings(state.TimerFile);
    if (!settings || !QFileInfo(settings->folder).isDir()) {
        // Keep what was in force: the file, the delay list and the rotation.
        textfile::writeLines(state.TimerFile, {state.DelayValue, form1.Text1->text(),
                                               state.DelayValue, state.DelayUnit});
        form1.Combo1->setCurrentText(state.DelayValue);
        return;
    }
    state.DelayValue = settings->delayValue;
    state.DelayUnit = settings->delayUnit;
    state.DelayTicks = settings->delayTicks;
    state.Countdown = settings->delayTicks;
    state.ChangePending = 1;
    form1.Dir1->setPath(settings->folder);
    if (form1.File1->count() > 0) {
        form1.File1->setListIndex(0);
        form1.Timer1->start();
        state.Countdown = -1;
        ChangeWallpaper(program);
        browse::PreviewPicture(program);
    }
}

void ToggleDelayUnit(Program &program)
{
    Module1 &state = program.state;
    if (state.DelayUnit == u"1")
        state.DelayUnit = QStringLiteral("2");
    else if (state.DelayUnit == u"2")
        state.DelayUnit = QStringLiteral("1");
    else
        return;
    ApplyDelay(program, 0);
}

} // namespace vellicor::rotation
