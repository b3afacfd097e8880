#include "preview.h"

#include "base/notices.h"
#include "base/opening.h"
#include "base/program.h"
#include "browse/folderlisting.h"
#include "pictures/imageprobe.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form1.h"
#include "ui/form3.h"
#include "ui/imagebox.h"
#include "ui/label.h"

#include <QFile>
#include <QLineEdit>

namespace vellicor::browse {

void FolderChange(Program &program)
{
    ui::Form1 &form1 = program.forms.form1();
    // The same folder again is read again: the list must show what is there.
    if (form1.File1->path() == form1.Dir1->path())
        form1.File1->refresh();
    else
        form1.File1->setPath(form1.Dir1->path());
    form1.Text1->setText(form1.Dir1->path());
    program.rotation.heldCaptionName.clear(); // it named a picture of the folder left
    if (const int skipped = form1.File1->skippedNames(); skipped > 0) {
        TellOnce(program, QStringLiteral("names:") + form1.Dir1->path(),
                 QStringLiteral("%1 file(s) in %2 have names that are not valid in this "
                                "system's encoding, so they cannot be opened and are not "
                                "listed.")
                     .arg(skipped)
                     .arg(form1.Dir1->path()));
    }
    form1.Label6->hide();
    // A slide-show window not built yet has nothing to hide: building it
    // here would cost the start its time.
    if (program.forms.isLoaded(3))
        program.forms.form3().Label6->hide();
    if (form1.File1->count() == 0)
        form1.Label6->show();
}

static int showInfo(Program &program, ui::Label &label9, bool userAsked)
{
    const ImageInfoReport report = probeCurrentPicture(program.state);
    label9.setCaption(report.caption);
    if (report.status == 1 && userAsked) {
        program.services.dialogs.message(QString::fromLatin1(BadPictureText),
                                         platform::Icon::Exclamation, platform::Buttons::Ok,
                                         QString::fromLatin1(BadPictureTitle));
    }
    return report.status;
}

int ShowImageInfo(Program &program, bool userAsked)
{
    return showInfo(program, *program.forms.form1().Label9, userAsked);
}

int ShowSlideImageInfo(Program &program, bool userAsked)
{
    return showInfo(program, *program.forms.form3().Label9, userAsked);
}

void PreviewPicture(Program &program, bool userAsked)
{
    ui::Form1 &form1 = program.forms.form1();
    ui::FileList &files = *form1.File1;
    if (files.count() == 0)
        return;
    if (files.fileName().isEmpty())
        files.setListIndex(files.count() - 1); // previews it through the click reaction
    program.state.CurrentPicture = joinPath(form1.Dir1->path(), files.fileName());
    // Why an earlier picture was not shown is no longer news.
    form1.Label9->setToolTip(QString());
    form1.Image1->setToolTip(QString());
    if (ShowImageInfo(program, userAsked) == 1) {
        form1.Image1->clearPicture();
    } else {
        form1.Image1->loadPicture(program.state.CurrentPicture);
    }
    program.state.CurrentIndex = files.listIndex();
}

void PreviewRefused(Program &program, const QString &path, const QString &why)
{
    if (path != program.state.CurrentPicture)
        return;
    // Said in the empty preview, where it fits: the information label is
    // one line, full with the picture's sizes.
    ui::Form1 &form1 = program.forms.form1();
    form1.Image1->setNote(QStringLiteral("(not shown)"));
    form1.Image1->setToolTip(path + u'\n' + why);
    form1.Label9->setToolTip(path + u'\n' + why);
}

void RefreshFileList(Program &program)
{
    ui::Form1 &form1 = program.forms.form1();
    // Folders made or removed meanwhile show up as well as pictures.
    form1.Dir1->refresh();
    form1.File1->setPath(form1.Dir1->path());
    form1.File1->refresh();
    if (form1.File1->count() > 0)
        form1.File1->setListIndex(0);
}

void OpenCurrentFolder(Program &program)
{
    OpenPath(program, program.forms.form1().Dir1->path());
}

void SaveToClipboard(Program &program)
{
    const QString path = program.forms.form1().Dir1->path();
    program.services.desktop.setClipboardText(path);
    program.services.dialogs.message(QStringLiteral("Current folder path\r") + path +
                                         QStringLiteral("\rhas been saved to the clipboard"),
                                     platform::Icon::Information, platform::Buttons::Ok,
                                     QStringLiteral("CLIPBOARD HAS BEEN SAVED"));
}

void EditExcludeFile(Program &program)
{
    program.services.dialogs.message(
        QStringLiteral("Click OK then remove any images that you want to include in your "
                       "wallpaper changer"),
        platform::Icon::Exclamation, platform::Buttons::Ok, QStringLiteral("EXCLUDE"));
    const QString path =
        settings::dataFile(program.state.DataFolder, QString::fromLatin1(settings::Exclude));
    // Linux editors do not offer to create a missing file: make it as the
    // rotation does, holding one empty line.
    if (!QFile::exists(path))
        textfile::writeLines(path, {QString()});
    OpenTextFile(program, path);
}

} // namespace vellicor::browse
