#include "userpick.h"

#include "base/program.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "rotation/readiness.h"
#include "state/textfile.h"
#include "ui/filelist.h"
#include "ui/form1.h"

#include <QElapsedTimer>

namespace vellicor::rotation {

bool SelectionHeldByUser(Program &program)
{
    const ui::Form1 &form1 = program.forms.form1();
    if (form1.File1->listIndex() < 0)
        return false;
    if (form1.isActiveWindow() && form1.File1->hasFocus())
        return true;
    const QElapsedTimer &picked = program.rotation.userPicked;
    const qint64 tick = textfile::numericValue(program.state.DelayUnit) == 1 ? 60000 : 1000;
    return picked.isValid() && picked.elapsed() < qint64(program.state.DelayTicks) * tick;
}

void SelectionMoved(Program &program, bool byUser)
{
    if (byUser)
        program.rotation.userPicked.start();
    program.rotation.heldCaptionName.clear();
}

// Handed over, desktops drew such a picture black or half grey.
bool PickedPictureUsable(Program &program, const QString &path)
{
    QString why;
    switch (pictureReadiness(path, program.services.clock.now(), program.rotation.endChecks)) {
    case Readiness::Ready:
        return true;
    case Readiness::Unreadable:
        why = QStringLiteral("It cannot be read as a picture.");
        break;
    case Readiness::EndsEarly:
        why = QStringLiteral("Its data ends early (is it still being copied?).");
        break;
    case Readiness::BeingWritten:
        why = QStringLiteral("It is still being written; try again in a moment.");
        break;
    case Readiness::BeingChecked:
        // A large file whose end does not end the picture is walked on
        // another thread, not while the window waits.
        why = QStringLiteral("Its end is still being looked at; try again in a moment.");
        break;
    }
    program.services.dialogs.message(
        path + QStringLiteral("\r\r") + why + QStringLiteral("\rThe wallpaper stays as it is."),
        platform::Icon::Exclamation, platform::Buttons::Ok,
        QStringLiteral("WALLPAPER NOT CHANGED"));
    return false;
}

} // namespace vellicor::rotation
