#include "window.h"

#include "base/notices.h"
#include "base/program.h"
#include "app/shell.h"
#include "app/startup.h"
#include "engine.h"
#include "platform/dialogs.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form1.h"
#include "ui/form3.h"
#include "ui/imagebox.h"
#include "ui/label.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace vellicor::slideshow {

void OpenSlideShow(Program &program)
{
    ui::Form1 &form1 = program.forms.form1();
    ui::Form3 &form3 = program.forms.form3();
    ShowInFront(program, form3);
    form1.hide();
    form3.EndShow->setEnabled(false);
    form3.Image1->clearPicture();
    form3.Dir1->setPath(form1.Dir1->path());
    form3.setWindowTitle(QStringLiteral("Slide Show"));
    if (form3.File1->count() > 0)
        form3.File1->setListIndex(0);
}

void SlideFolderChange(ui::Form3 &form3)
{
    // The same folder again is read again: the list must show what is there.
    if (form3.File1->path() == form3.Dir1->path())
        form3.File1->refresh();
    else
        form3.File1->setPath(form3.Dir1->path());
    form3.Label6->setVisible(form3.File1->count() == 0);
}

void SetSlideShowOrder(Program &program, ui::Form3 &form3, int order)
{
    Module1 &state = program.state;
    state.SlideShowOrder = order;
    const QString file =
        settings::dataFile(state.DataFolder, QString::fromLatin1(settings::OrderSlideShow));
    int error = 0;
    if (!textfile::writeLines(file, {QString::number(order)}, &error)) {
        TellOnce(program, QStringLiteral("orderslideshow"),
                 QStringLiteral("Vellicor could not save the slide show's order to %1: %2. It "
                                "goes on with it in memory.")
                     .arg(file, textfile::failureText(error)));
    }
    const QString note = vellicor::orderNote(order);
    form3.Label2->setCaption(note);
    program.services.dialogs.message(note, platform::Icon::Exclamation, platform::Buttons::Ok,
                                     order == 1 ? QStringLiteral("IN ORDER")
                                                : QStringLiteral("RANDOM ORDER"));
}

void LeaveSlideShow(Program &program, ui::Form3 &form3)
{
    form3.Timer1->stop();
    ShowSetup(form3, true);
    form3.Favorites->menuAction()->setVisible(true);
    form3.setWindowState(form3.windowState() &
                         ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    ShowInFront(program, program.forms.form1());
    form3.hide();
}

} // namespace vellicor::slideshow
