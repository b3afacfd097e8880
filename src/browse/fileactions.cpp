#include "fileactions.h"

#include "base/opening.h"
#include "base/program.h"
#include "browse/folderlisting.h"
#include "browse/history.h"
#include "browse/newname.h"
#include "browse/preview.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "rotation/engine.h"
#include "state/posixfile.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form1.h"
#include "ui/form3.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cerrno>
#include <cstring>

namespace vellicor::browse {

namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

enum Completed { Nothing = 0, Renamed = 1, Deleted = 2, Edited = 3 };

// The window an action works in: its lists and its timer.
struct Source {
    ui::FolderList *dir;
    ui::FileList *files;
    QTimer *timer;
    bool main;
};

Source sourceOf(Program &program, int sourceWindow)
{
    if (sourceWindow == 1) {
        ui::Form1 &f = program.forms.form1();
        return {f.Dir1, f.File1, f.Timer1, true};
    }
    ui::Form3 &f = program.forms.form3();
    return {f.Dir1, f.File1, f.Timer1, false};
}

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A typed name must name a file in the same folder, and nothing else.
bool leavesItsFolder(const QString &name)
{
    return name.contains(u'/') || name.contains(QChar(0)) || name == u"." || name == u"..";
}

// Both lists read again, by way of the neutral folder, as after any change
// to the folder's files.
void refreshLists(const Source &source, const QString &savedFolder)
{
    source.dir->setPath(QStringLiteral("/"));
    source.dir->setPath(savedFolder);
    source.files->setPath(source.dir->path());
    source.files->refresh();
    if (source.files->count() > 0)
        source.files->setListIndex(0);
}

class Action {
public:
    Action(Program &program, int sourceWindow)
        : m_program(program), m_state(program.state), m_dialogs(program.services.dialogs),
          m_source(sourceOf(program, sourceWindow))
    {
    }
    // The way out, whichever it is.
    ~Action()
    {
        if (m_source.main)
            m_source.timer->start();
    }

    void run(int actionCode)
    {
        m_state.SelectedItem = m_source.files->fileName();
        m_position = m_source.files->listIndex();
        if (m_state.SelectedItem.isEmpty()) {
            m_dialogs.message(QStringLiteral("Nothing has been selected. You must first highlight "
                                             "a file before you can continue"),
                              Icon::Exclamation, Buttons::Ok, QStringLiteral("NOTHING SELECTED"));
            return;
        }
        m_source.timer->stop();
        switch (actionCode) {
        case Exclude:
            return exclude();
        case Edit:
            return edit();
        case Delete:
            return remove();
        case Rename:
            return rename();
        default:
            return menu();
        }
    }

private:
    QString highlightedPath() const
    {
        return joinPath(m_source.dir->path(), m_state.SelectedItem);
    }

    void menu()
    {
        const QString answer = m_dialogs.input(
            QStringLiteral("1. Rename\r2. Delete\r3. Edit Picture"), QStringLiteral("MENU"),
            QStringLiteral("1"));
        if (answer.isEmpty())
            return;
        if (answer == u"1")
            return rename();
        if (answer == u"2")
            return remove();
        if (answer == u"3")
            return edit();
        m_source.files->refresh();
        finish(Nothing, QString());
    }

    void exclude()
    {
        const Answer answer = m_dialogs.message(QStringLiteral("Do you want to exclude ") +
                                                    m_state.SelectedItem +
                                                    QStringLiteral(" from the wallpaper changer?"),
                                                Icon::None, Buttons::YesNo, QStringLiteral("EXCLUDE"));
        if (answer == Answer::Yes)
            ExcludeFile(m_program);
    }

    void rename()
    {
        const QString failureTitle = QStringLiteral("ERROR RENAMING FILE");
        const QString selected = m_state.SelectedItem;
        const QString extension = extensionOf(selected);
        QString offered = selected;
        for (;;) {
            m_state.NewFileName = m_dialogs.input(QStringLiteral("Enter new filename"),
                                                  QStringLiteral("Rename"),
                                                  withoutExtension(offered));
            const QString typed = m_state.NewFileName;
            if (typed.isEmpty())
                return;
            if (typed.compare(selected, Qt::CaseInsensitive) == 0) {
                m_dialogs.message(QStringLiteral("File \r") + typed + QStringLiteral("\ralready exist"),
                                  Icon::Information, Buttons::Ok,
                                  QStringLiteral("FILE ALREADY EXIST"));
                continue;
            }
            if (leavesItsFolder(typed)) {
                m_dialogs.message(QStringLiteral("The name ") + typed +
                                      QStringLiteral(" cannot be used. A file name must not contain "
                                                     "\"/\" and must not be \".\" or \"..\"."),
                                  Icon::Exclamation, Buttons::Ok, QStringLiteral("Rename"));
                continue;
            }
            m_state.NewFileName = completedName(typed, extension);
            const QString savedFolder = m_source.dir->path();
            const QString from = joinPath(savedFolder, selected);
            const QString to = joinPath(savedFolder, m_state.NewFileName);
            const int error =
                posixfile::renameNoReplace(QFile::encodeName(from), QFile::encodeName(to));
            if (error != 0) {
                m_dialogs.message(systemText(error), Icon::Critical, Buttons::Ok, failureTitle);
                if (error != EEXIST)
                    return;
                offered = m_state.NewFileName;
                continue;
            }
            m_state.NewPath = to;
            m_state.OldPath = from;
            refreshLists(m_source, savedFolder);
            return finish(Renamed, failureTitle);
        }
    }

    void remove()
    {
        const QString failureTitle = QStringLiteral("ERROR DELETING FILE");
        // The deletion is for good: Enter answers No.
        const Answer answer = m_dialogs.message(
            QStringLiteral("Are you sure you want to delete \r") + m_state.SelectedItem +
                QStringLiteral("\r\rCaution!! This is will permamently delete this file from your "
                               "hard drive."),
            Icon::None, Buttons::YesNo, QStringLiteral("DELETE"), Answer::No);
        if (answer != Answer::Yes)
            return;
        const QString path = highlightedPath();
        if (const int error = posixfile::removeFile(QFile::encodeName(path)); error != 0) {
            m_dialogs.message(systemText(error), Icon::Critical, Buttons::Ok, failureTitle);
            return;
        }
        m_state.OldPath = path;
        refreshLists(m_source, m_source.dir->path());
        finish(Deleted, failureTitle);
    }

    void edit()
    {
        if (m_state.EditNoticePending == 1) {
            const Answer answer = m_dialogs.message(
                QStringLiteral(
                    "You can use your favorite picture editor to edit your pictures\r\rWe will "
                    "now launch the picture editor that you have associated with this "
                    "picture\r\rFor your convenience the Folder Path has been stored in the "
                    "clipboard so that you can press CNTRL V to save the edited picture back in "
                    "the same folder\rIf you need to save the folder path back to the Clipboard, "
                    "from the main menu select CLIPBOARD"),
                Icon::None, Buttons::OkCancel, QStringLiteral("EDIT"));
            if (answer != Answer::Ok)
                return;
            m_state.EditNoticePending = 0;
        }
        m_program.services.desktop.setClipboardText(m_source.dir->path());
        m_state.OldPath = highlightedPath();
        // Without an opener the picture was never edited: nothing to log or record.
        if (!OpenPath(m_program, m_state.OldPath))
            return;
        finish(Edited, QString());
    }

    // Logs what was done and records the position. A log that cannot be
    // written ends a rename or a deletion (which stays done) with its
    // failure box; after an edit it is told and the action goes on.
    void finish(Completed completed, const QString &failureTitle)
    {
        QString failure;
        if (completed == Renamed)
            failure = LogRenamedFile(m_program);
        else if (completed == Deleted)
            failure = LogDeletedFile(m_program);
        else if (completed == Edited)
            failure = LogEditedFile(m_program);
        if (failure.isEmpty())
            failure = SaveLastHistoryFile(m_program, m_position);
        if (!failure.isEmpty()) {
            if (!failureTitle.isEmpty()) {
                m_dialogs.message(failure, Icon::Critical, Buttons::Ok, failureTitle);
                return;
            }
            m_dialogs.message(failure, Icon::Exclamation, Buttons::Ok, QStringLiteral("HISTORY"));
        }
        m_state.ChangePending = 1;
        if (m_source.files->count() > 0)
            m_source.files->setListIndex(0);
        if (!m_source.main)
            return;
        m_source.timer->start();
        m_state.Countdown = -1;
        rotation::ChangeWallpaper(m_program);
        PreviewPicture(m_program);
    }

    Program &m_program;
    Module1 &m_state;
    platform::Dialogs &m_dialogs;
    Source m_source;
    int m_position = -1;
};

} // namespace

void FileActions(Program &program, int actionCode, int sourceWindow)
{
    Action(program, sourceWindow).run(actionCode);
}

void ExcludeFile(Program &program)
{
    const QString name = program.forms.form1().File1->fileName();
    const QString path =
        settings::dataFile(program.state.DataFolder, QString::fromLatin1(settings::Exclude));
    const auto refused = [&](const QString &why) {
        program.services.dialogs.message(
            why + QStringLiteral("\r\r%1 has not been excluded; the list is as it was.").arg(name),
            Icon::Exclamation, Buttons::Ok, QStringLiteral("EXCLUDE"));
    };
    // The list is replaced whole, from what it held and the new name, so a
    // failure leaves it exactly as it was.
    QStringList lines;
    const QFileInfo existing(path);
    if (existing.exists() || existing.isSymLink()) {
        const std::optional<QStringList> held =
            textfile::readLines(path, textfile::ExcludeListMaxBytes);
        if (!held)
            return refused(QStringLiteral("The exclude list %1 could not be read.").arg(path));
        lines = *held;
    }
    lines.append(name);
    QStringList rewritten;
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->isEmpty() && (rewritten.isEmpty() || rewritten.last() != *it))
            rewritten.append(*it);
    }
    int error = 0;
    if (!textfile::writeLines(path, rewritten, &error)) {
        return refused(QStringLiteral("The exclude list %1 could not be written: %2.")
                           .arg(path, textfile::failureText(error)));
    }
    program.services.dialogs.message(
        name + QStringLiteral(" has been added to the exclude file and will not be part of the "
                              "background wallpaper"),
        Icon::Exclamation, Buttons::Ok, QStringLiteral("EXCLUDE"));
}

} // namespace vellicor::browse
