/*
 * Carries out one file action on the picture highlighted in the main or slide-show window.
 * FileActions builds an Action for that window, whose run reads the selection, binds it as an
 * ActionTarget, stops the window's timer and dispatches on the code. Each action asks the user,
 * checks with stillThere that the file is unchanged, acts, then refreshLists and finish log the
 * result, record the position and set fields of the shared Module1 state (SelectedItem,
 * NewFileName, NewPath, OldPath, ChangePending). The Action's destructor starts the main window's
 * timer again on every return path, so the object lives for the whole run.
 */
#include "fileactions.h"

#include "base/opening.h"
#include "base/program.h"
#include "browse/actiontarget.h"
#include "browse/excludefile.h"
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
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <optional>

namespace vellicor::browse {

namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

// Which log finish writes; Nothing writes none and only saves the position.
enum Completed { Nothing = 0, Renamed = 1, Deleted = 2, Edited = 3 };

// The window an action works in: its lists and its timer.
struct Source {
    ui::FolderList *dir;
    ui::FileList *files;
    QTimer *timer;
    // True only for the main window: only it has its timer restarted and the wallpaper changed.
    bool main;
};

// sourceWindow 1 is the main window; every other value, 0 included, picks the slide-show window.
Source sourceOf(Program &program, int sourceWindow)
{
    if (sourceWindow == 1) {
        ui::Form1 &f = program.forms.form1();
        return {f.Dir1, f.File1, f.Timer1, true};
    }
    ui::Form3 &f = program.forms.form3();
    return {f.Dir1, f.File1, f.Timer1, false};
}

// The message for an errno value, decoded from the local 8-bit encoding.
QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A typed name must name a file in the same folder, and nothing else; and
// since the history logs keep one record per line, it holds no line break.
bool unusableName(const QString &name)
{
    // For example "a/b", ".." and a name with a NUL are refused, while ".hidden" passes.
    return name.contains(u'/') || name.contains(QChar(0)) || name == u"." || name == u".." ||
           textfile::holdsLineBreak(name);
}

// Both lists read again, by way of the neutral folder, as after any change
// to the folder's files.
void refreshLists(const Source &source, const QString &savedFolder)
{
    // Going through "/" first means savedFolder is set anew even when it is already the current
    // path.
    source.dir->setPath(QStringLiteral("/"));
    source.dir->setPath(savedFolder);
    source.files->setPath(source.dir->path());
    source.files->refresh();
    // After the refresh the highlight goes to the first entry; an empty list is left without one.
    if (source.files->count() > 0)
        source.files->setListIndex(0);
}

// One action from selection to finish. It holds references into the program, so it must not
// outlive it.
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
        // Only the main window's timer is started here. On the early return for an empty selection
        // it was never stopped; start then begins its interval again.
        if (m_source.main)
            m_source.timer->start();
    }

    void run(int actionCode)
    {
        // The position is read before any question, so finish records where the list stood when
        // the action began.
        m_state.SelectedItem = m_source.files->fileName();
        m_position = m_source.files->listIndex();
        if (m_state.SelectedItem.isEmpty()) {
            m_dialogs.message(QStringLiteral("Nothing has been selected. You must first highlight "
                                             "a file before you can continue"),
                              Icon::Exclamation, Buttons::Ok, QStringLiteral("NOTHING SELECTED"));
            return;
        }
        // From here on the action is about this file, whatever the lists
        // show by the time a question is answered.
        m_target.emplace(m_source.dir->path(), m_state.SelectedItem);
        // Stopped only once a file is selected; the destructor starts it again on every return
        // below.
        m_source.timer->stop();
        // The cases are the ActionCode values; AskWithMenu and any unknown code reach the numbered
        // menu.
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
    // Refuses an action whose picture's path would put a line break into a
    // history log; true when it was refused.
    bool refusedForLineBreak(const QString &logName, const QString &title, const QString &notDone)
    {
        const QString path = m_target->path();
        if (!textfile::holdsLineBreak(path))
            return false;
        // The box names just the file name when the break is in it, else the whole path, whose
        // folder part then holds it.
        const QString shown = textfile::holdsLineBreak(m_target->name()) ? m_target->name() : path;
        m_dialogs.message(textfile::lineBreakRefusal(shown, logName) + QStringLiteral("\r\r") +
                              notDone,
                          Icon::Exclamation, Buttons::Ok, title);
        return true;
    }

    // After a question: true when the file asked about is still there as it
    // was. Otherwise the user is told and nothing is done. A file that went
    // away fails with the system's words under failureTitle, when given.
    bool stillThere(const QString &title, const QString &failureTitle)
    {
        int error = 0;
        // The three cases cover every enumerator; the final return false is reached by none of
        // them.
        switch (m_target->now(&error)) {
        case ActionTarget::Now::Same:
            return true;
        case ActionTarget::Now::Replaced:
            m_dialogs.message(QStringLiteral("The file %1 was replaced by another file while the "
                                             "question was open. Nothing was done.")
                                  .arg(m_target->path()),
                              Icon::Exclamation, Buttons::Ok, title);
            return false;
        case ActionTarget::Now::Gone:
            // With a failureTitle, as rename and delete pass, only the system text is shown, like
            // a failed operation; exclude and edit pass none and get the longer explanation.
            if (!failureTitle.isEmpty()) {
                m_dialogs.message(systemText(error), Icon::Critical, Buttons::Ok, failureTitle);
                return false;
            }
            m_dialogs.message(
                QStringLiteral("The file %1 was removed or renamed while the question "
                               "was open (%2). Nothing was done.")
                    .arg(m_target->path(), systemText(error)),
                Icon::Exclamation, Buttons::Ok, title);
            return false;
        }
        return false;
    }

    void menu()
    {
        // The default answer "1" is rename; an empty answer ends the action without refreshing or
        // logging.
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
        // Any other answer refreshes the file list and goes through finish with Nothing: the
        // position is saved, ChangePending set and, from the main window, the wallpaper changed.
        m_source.files->refresh();
        finish(Nothing, QString());
    }

    void exclude()
    {
        const QString title = QStringLiteral("EXCLUDE");
        const QString name = m_target->name();
        // Only the name goes into the exclude list, so only a break in the name is refused, unlike
        // the path checks of the other actions.
        if (textfile::holdsLineBreak(name)) {
            m_dialogs.message(
                textfile::lineBreakRefusal(name, QString::fromLatin1(settings::Exclude)),
                Icon::Exclamation, Buttons::Ok, title);
            return;
        }
        const Answer answer = m_dialogs.message(
            QStringLiteral("Do you want to exclude ") + name +
                QStringLiteral(" from the wallpaper changer?"),
            Icon::None, Buttons::YesNo, title);
        // Checked only after Yes, since the question may have stayed open a long time.
        if (answer == Answer::Yes && stillThere(title, QString()))
            ExcludeFile(m_program, name);
    }

    void rename()
    {
        const QString title = QStringLiteral("Rename");
        const QString failureTitle = QStringLiteral("ERROR RENAMING FILE");
        if (refusedForLineBreak(QStringLiteral("RenameHistory.txt"), title,
                                QStringLiteral("The picture was not renamed.")))
            return;
        const QString selected = m_target->name();
        // The extension is taken once from the original name and joined by completedName to each
        // name typed.
        const QString extension = extensionOf(selected);
        QString offered = selected;
        // Loops until a rename succeeds, the answer is empty, the file changed, or the rename
        // fails for a reason other than EEXIST.
        for (;;) {
            m_state.NewFileName = m_dialogs.input(QStringLiteral("Enter new filename"),
                                                  title, withoutExtension(offered));
            const QString typed = m_state.NewFileName;
            if (typed.isEmpty())
                return;
            // Compared without regard to case, so typing PHOTO.JPG for photo.jpg counts as the
            // same name and is asked again.
            if (typed.compare(selected, Qt::CaseInsensitive) == 0) {
                m_dialogs.message(QStringLiteral("File \r") + typed + QStringLiteral("\ralready exist"),
                                  Icon::Information, Buttons::Ok,
                                  QStringLiteral("FILE ALREADY EXIST"));
                continue;
            }
            if (unusableName(typed)) {
                m_dialogs.message(QStringLiteral("The name ") + typed +
                                      QStringLiteral(" cannot be used. A file name must not contain "
                                                     "\"/\" or a line break and must not be \".\" "
                                                     "or \"..\"."),
                                  Icon::Exclamation, Buttons::Ok, title);
                continue;
            }
            // The checks above were on the typed text; from here NewFileName is the completed name
            // that forms the target path.
            m_state.NewFileName = completedName(typed, extension);
            // Checked after every answer, as the file may have changed while the box was open.
            if (!stillThere(title, failureTitle))
                return;
            // Read before the rename, so refreshLists returns to this folder whatever the list
            // shows afterwards.
            const QString savedFolder = m_source.dir->path();
            const QString from = m_target->path();
            const QString to = joinPath(m_target->folder(), m_state.NewFileName);
            // A nonzero result is an errno value. EEXIST, the new name being taken, shows the
            // system text and asks again; any other value ends the action.
            const int error =
                posixfile::renameNoReplace(QFile::encodeName(from), QFile::encodeName(to));
            if (error != 0) {
                m_dialogs.message(systemText(error), Icon::Critical, Buttons::Ok, failureTitle);
                if (error != EEXIST)
                    return;
                offered = m_state.NewFileName;
                continue;
            }
            // NewPath and OldPath are set only after the rename succeeded, before finish logs it.
            m_state.NewPath = to;
            m_state.OldPath = from;
            refreshLists(m_source, savedFolder);
            return finish(Renamed, failureTitle);
        }
    }

    void remove()
    {
        const QString title = QStringLiteral("DELETE");
        const QString failureTitle = QStringLiteral("ERROR DELETING FILE");
        if (refusedForLineBreak(QStringLiteral("DeleteHistory.txt"), title,
                                QStringLiteral("The picture was not deleted.")))
            return;
        // The deletion is for good: Enter answers No.
        const Answer answer = m_dialogs.message(
            QStringLiteral("Are you sure you want to delete \r") + m_target->name() +
                QStringLiteral("\r\rCaution!! This is will permamently delete this file from your "
                               "hard drive."),
            Icon::None, Buttons::YesNo, title, Answer::No);
        // Anything but Yes, including the default No, leaves the file alone.
        if (answer != Answer::Yes || !stillThere(title, failureTitle))
            return;
        const QString path = m_target->path();
        // A nonzero result is an errno value; the lists are then left as they were and nothing is
        // logged.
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
        const QString title = QStringLiteral("EDIT");
        if (refusedForLineBreak(QStringLiteral("EditHistory.txt"), title,
                                QStringLiteral("The picture was not opened.")))
            return;
        // While EditNoticePending is 1 the explanation is shown; only Ok clears it, so Cancel
        // opens nothing and shows it again next time.
        if (m_state.EditNoticePending == 1) {
            const Answer answer = m_dialogs.message(
                QStringLiteral(
                    "You can use your favorite picture editor to edit your pictures\r\rWe will "
                    "now launch the picture editor that you have associated with this "
                    "picture\r\rFor your convenience the Folder Path has been stored in the "
                    "clipboard so that you can press CNTRL V to save the edited picture back in "
                    "the same folder\rIf you need to save the folder path back to the Clipboard, "
                    "from the main menu select CLIPBOARD"),
                Icon::None, Buttons::OkCancel, title);
            if (answer != Answer::Ok)
                return;
            m_state.EditNoticePending = 0;
        }
        if (!stillThere(title, QString()))
            return;
        // The folder goes to the clipboard before the picture opens, as the notice above says.
        m_program.services.desktop.setClipboardText(m_target->folder());
        m_state.OldPath = m_target->path();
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
        // The position is saved only when the log was written; a failure to save it is handled
        // like a log failure.
        if (failure.isEmpty())
            failure = SaveLastHistoryFile(m_program, m_position);
        if (!failure.isEmpty()) {
            // With a failureTitle (rename, delete) the box ends the action: ChangePending stays
            // unset and the wallpaper is not changed.
            if (!failureTitle.isEmpty()) {
                m_dialogs.message(failure, Icon::Critical, Buttons::Ok, failureTitle);
                return;
            }
            // After an edit or the menu's Nothing the failure is only told, and the steps below
            // still run.
            m_dialogs.message(failure, Icon::Exclamation, Buttons::Ok, QStringLiteral("HISTORY"));
        }
        m_state.ChangePending = 1;
        if (m_source.files->count() > 0)
            m_source.files->setListIndex(0);
        // The slide-show window stops here; its timer, stopped in run, is not started again.
        if (!m_source.main)
            return;
        // Started here as well as by the destructor, before the wallpaper changes.
        m_source.timer->start();
        m_state.Countdown = -1;
        rotation::ChangeWallpaper(m_program);
        PreviewPicture(m_program);
    }

    Program &m_program;
    Module1 &m_state;
    platform::Dialogs &m_dialogs;
    Source m_source;
    std::optional<ActionTarget> m_target;
    // Stays -1 until run reads the list index.
    int m_position = -1;
};

} // namespace

void FileActions(Program &program, int actionCode, int sourceWindow)
{
    // The temporary Action is destroyed at the end of this statement, which starts the main
    // window's timer again.
    Action(program, sourceWindow).run(actionCode);
}

} // namespace vellicor::browse
