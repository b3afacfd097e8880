#include "startup.h"

#include "browse/folderlisting.h"
#include "program.h"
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

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTimer>

namespace vellicor {

namespace {

const QString InOrderText = QStringLiteral("Images will rotate in the order that they appear on the list");
const QString RandomText = QStringLiteral("Images will rotate in random order");

// Centres a window on the screen by its outer size.
void centre(QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = window.frameGeometry().size();
    window.move(area.x() + (area.width() - outer.width()) / 2,
                area.y() + (area.height() - outer.height()) / 2);
}

// Reads an order flag under the repair rule and returns its value.
int readOrder(const SettingsFile &file)
{
    return int(textfile::roundHalfEven(textfile::numericValue(readSettings(file).first())));
}

} // namespace

QString orderNote(int order) { return order == 1 ? InOrderText : RandomText; }

void StartUp(Program &program)
{
    Module1 &state = program.state;
    ui::Forms &forms = program.forms;
    ui::Form1 &form1 = forms.form1();

    form1.show();
    form1.List1->hide();
    const QString pattern = QString::fromLatin1(browse::PicturePattern);
    form1.File1->setPattern(pattern);
    forms.form3().File1->setPattern(pattern);
    form1.Timer1->stop();
    state.EditNoticePending = 1;
    state.AppTitle = QStringLiteral("VELLICOR");
    form1.setWindowTitle(state.AppTitle);

    centre(form1);
    centre(forms.form2());
    ui::Form3 &form3 = forms.form3();
    centre(form3);
    form3.ForePicture1->resize(form3.size());
    centre(forms.form4());

    state.ChangePending = 1;
    state.DefaultDataFolder = defaultDataFolder();
    InitDataFolder(state, program.services.dialogs);

    rotation::LoadTimerSettings(program);
    rotation::FillDelayLists(program);
    form1.showMinimized();

    state.WallpaperOrder = readOrder(settings::order(state.DataFolder));
    form1.Label13->setCaption(orderNote(state.WallpaperOrder));
    state.SlideShowOrder = readOrder(settings::orderSlideShow(state.DataFolder));
    form3.Label2->setCaption(orderNote(state.SlideShowOrder));

    rotation::StartRotation(program);
    form1.Timer1->start();
    form1.show();
    form1.repaint();
    AddTrayIcon(program);
    // Start-up ends with the main window minimised: in the tray when there is
    // one, in the task bar otherwise.
    ApplyMinimiseRule(program);
}

} // namespace vellicor
