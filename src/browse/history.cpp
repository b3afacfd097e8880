#include "history.h"

#include "base/opening.h"
#include "base/program.h"
#include "browse/logreversal.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "state/posixfile.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/filelist.h"
#include "ui/form1.h"
#include "ui/form3.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <memory>

namespace vellicor::browse {

namespace {

const QString Separator(46, u'-');
constexpr auto LastHistoryFile = "LastHistoryFile.txt";
// Beyond this a log is not reversed nor opened: an editor would struggle
// with it, and it is no longer a history anyone reads.
constexpr qint64 LogMaxBytes = 64 * 1024 * 1024;

QString appendEntry(Program &program, HistoryKind kind, const QStringList &lines)
{
    const QString path = historyLog(program, kind);
    int error = 0;
    if (textfile::appendLines(path, lines + QStringList{Separator}, &error))
        return {};
    return QStringLiteral("The history log %1 could not be written: %2")
        .arg(path, textfile::failureText(error));
}

} // namespace

// What the reversal of a log came to, told on the window thread.
static void showReversedLog(Program &program, const QString &path, int result)
{
    platform::Dialogs &dialogs = program.services.dialogs;
    if (result == ENOENT || result == ENODATA) {
        dialogs.message(QStringLiteral("There is no files saved in this history"),
                        platform::Icon::Exclamation, platform::Buttons::Ok,
                        QStringLiteral("NO HISTORY"));
        return;
    }
    if (result == posixfile::TooLarge) {
        dialogs.message(QStringLiteral("The history log %1 is too large to view: it holds more "
                                       "than %2 MB. It is left as it was, and new entries are "
                                       "still added to it; move it elsewhere to start a new one.")
                            .arg(path)
                            .arg(LogMaxBytes / (1024 * 1024)),
                        platform::Icon::Exclamation, platform::Buttons::Ok,
                        QStringLiteral("HISTORY TOO LARGE"));
        return;
    }
    if (result == posixfile::NotRegularFile) {
        dialogs.message(QStringLiteral("The history log %1 cannot be viewed: %2.")
                            .arg(path, textfile::failureText(result)),
                        platform::Icon::Exclamation, platform::Buttons::Ok,
                        QStringLiteral("HISTORY"));
        return;
    }
    if (result != 0) {
        // The log stays as it was; it is still worth showing.
        dialogs.message(QStringLiteral("The history log %1 could not be rewritten: %2")
                            .arg(path, textfile::failureText(result)),
                        platform::Icon::Exclamation, platform::Buttons::Ok,
                        QStringLiteral("HISTORY"));
    }
    OpenTextFile(program, path);
}

QString historyLog(const Program &program, HistoryKind kind)
{
    static const char *const names[] = {"RenameHistory.txt", "DeleteHistory.txt",
                                        "EditHistory.txt"};
    return settings::dataFile(program.state.DataFolder,
                              QString::fromLatin1(names[int(kind) - 1]));
}

QString historyStamp(const Program &program)
{
    const QLocale locale = QLocale::system();
    const QDateTime now = program.services.clock.now();
    // The long time without its time zone, as the logs have always shown it.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    return locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(now.time(), timeFormat.trimmed());
}

QString LogRenamedFile(Program &program)
{
    const QString original = historyStamp(program) + QStringLiteral("  Original File: ") +
                             program.state.OldPath;
    const QString modified = historyStamp(program) + QStringLiteral("  Modified File: ") +
                             program.state.NewPath;
    return appendEntry(program, HistoryKind::Rename, {original, modified});
}

QString LogDeletedFile(Program &program)
{
    return appendEntry(program, HistoryKind::Delete,
                       {historyStamp(program) + QStringLiteral("  Deleted: ") + program.state.OldPath});
}

QString LogEditedFile(Program &program)
{
    return appendEntry(
        program, HistoryKind::Edit,
        {historyStamp(program) + QStringLiteral("  Edited File: ") + program.state.OldPath});
}

QString SaveLastHistoryFile(Program &program, int position)
{
    const QString path =
        settings::dataFile(program.state.DataFolder, QString::fromLatin1(LastHistoryFile));
    int error = 0;
    if (textfile::writeLines(path, {textfile::computedNumber(position)}, &error))
        return {};
    return QStringLiteral("The last-file record %1 could not be written: %2")
        .arg(path, textfile::failureText(error));
}

void ViewHistoryFile(Program &program, HistoryKind kind)
{
    // A log of tens of megabytes takes a while: the window goes on meanwhile.
    const QString path = historyLog(program, kind);
    QThreadPool::globalInstance()->start(
        [&program, alive = std::weak_ptr<int>(program.alive), path] {
            const int result = reverseLog(QFile::encodeName(path), LogMaxBytes);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&program, alive, path, result] {
                    if (!alive.expired())
                        showReversedLog(program, path, result);
                },
                Qt::QueuedConnection);
        });
}

void ViewLastHistoryFile(Program &program, int sourceWindow)
{
    const auto nothingSaved = [&program] {
        program.services.dialogs.message(
            QStringLiteral("Nothing has been saved in the last history file"),
            platform::Icon::Exclamation, platform::Buttons::Ok, QStringLiteral("NOTHING SAVED"));
    };
    const std::optional<QStringList> lines = textfile::readLines(
        settings::dataFile(program.state.DataFolder, QString::fromLatin1(LastHistoryFile)));
    const auto recorded = lines ? std::find_if(lines->begin(), lines->end(),
                                               [](const QString &l) { return !l.isEmpty(); })
                                : QStringList::const_iterator();
    if (!lines || recorded == lines->end())
        return nothingSaved();
    int n = textfile::clampToInt(textfile::numericValue(*recorded));

    ui::FileList &files =
        sourceWindow == 1 ? *program.forms.form1().File1 : *program.forms.form3().File1;
    if (files.count() == 0 || n < -1)
        return nothingSaved();
    n = std::min(n, files.count() - 1);
    files.setListIndex(n); // previews it through the list's click reaction
    program.services.dialogs.message(
        QStringLiteral("Last File edited appears in the preview window. The name of that file "
                       "is\r\r") +
            files.fileName(),
        platform::Icon::None, platform::Buttons::Ok, QString());
}

} // namespace vellicor::browse
