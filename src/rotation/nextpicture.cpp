#include "nextpicture.h"

#include "base/notices.h"
#include "base/program.h"
#include "browse/folderlisting.h"
#include "platform/clock.h"
#include "desktops/wallpaper.h"
#include "rotation/choice.h"
#include "rotation/monitorchoice.h"
#include "rotation/randomorder.h"
#include "rotation/readiness.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form1.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace vellicor::rotation {

namespace {

QString indexFile(const Module1 &state)
{
    return settings::dataFile(state.DataFolder, QString::fromLatin1(settings::WallPaperIndex));
}

// The stored position, under the repair rule; one that cannot stand for a
// position (negative, or too large for a number) counts as the default.
int readIndex(Program &program)
{
    if (program.rotation.unsavedIndex)
        return *program.rotation.unsavedIndex;
    const SettingsFile file = settings::wallPaperIndex(program.state.DataFolder);
    QString note;
    const QStringList lines = readSettings(file, &note);
    if (!note.isEmpty())
        TellOnce(program, QStringLiteral("large:") + file.path, note);
    const double value = textfile::roundHalfEven(textfile::numericValue(lines.first()));
    return value >= 0 && value <= std::numeric_limits<int>::max() ? int(value) : 1;
}

// The positions the exclude list leaves, worked out again only when the list
// of pictures or the exclude list changed.
const RotationWork &allowedPictures(Program &program)
{
    RotationWork &work = program.rotation;
    const ui::Form1 &form1 = program.forms.form1();
    const QString folder = form1.Dir1->path();
    if (!work.allowedKnown || work.allowedListGeneration != form1.File1->generation() ||
        work.allowedExcludeGeneration != work.excludes.generation() ||
        work.allowedFolder != folder) {
        work.allowed = allowedPositions(folder, form1.File1->entries(), work.excludes.lines());
        work.allowedMask.assign(size_t(form1.File1->count()), false);
        for (int p : work.allowed)
            work.allowedMask[size_t(p)] = true;
        work.allowedListGeneration = form1.File1->generation();
        work.allowedExcludeGeneration = work.excludes.generation();
        work.allowedFolder = folder;
        work.allowedKnown = true;
    }
    return work;
}

// Whether the picture is gone rather than damaged: its name leads nowhere
// any more, or its drive answers with an error.
bool pictureGone(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0)
        return errno != EACCES;
    if (!S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == EIO || errno == ENXIO || errno == ENODEV || errno == ESTALE;
    char byte = 0;
    const ssize_t n = ::pread(fd, &byte, 1, 0);
    const int error = errno;
    ::close(fd);
    return n < 0 && error == EIO;
}

// So many gone at once are a folder that went, not pictures that did.
constexpr int GoneAtOnce = 8;

// One pass over the list: whether each picture it looks at can be set this
// turn. One that cannot be read, or whose data ends early, is told, without
// anything waiting for an answer, once the pass is over: one note names a
// single one, and one note the count of many (a folder of damaged pictures
// gives no flood of notes). One still being written is passed over in
// silence. Either way it is looked at again at its next turn: a picture
// copied in, or put back, is not lost for the rest of the run.
//
// When most of the allowed pictures have gone at once (a drive unmounted
// under its mount point leaves the folder there, empty), the pass looks at
// no more of them and tells nothing: the rotation leaves the folder as a
// missing one (RotationWork::folderEmptied).
class Pass {
public:
    explicit Pass(Program &program)
        : m_program(program), m_allowed(qsizetype(program.rotation.allowed.size())),
          m_folder(program.forms.form1().Dir1->path())
    {
        program.rotation.passedOverWrites = false;
        program.rotation.folderEmptied = false;
    }
    Pass(const Pass &) = delete;
    Pass &operator=(const Pass &) = delete;
    ~Pass() { finish(); }

    bool emptied() const { return m_emptied; }

    bool usable(const QString &path)
    {
        if (m_emptied)
            return false;
        switch (pictureReadiness(path, m_program.services.clock.now(),
                                 m_program.rotation.endChecks)) {
        case Readiness::Ready:
            return true;
        case Readiness::Unreadable:
            if (pictureGone(path) && ++m_gone >= GoneAtOnce && m_gone * 2 > m_allowed)
                m_emptied = true;
            m_unreadable.append(
                {QStringLiteral("bad:") + path,
                 QStringLiteral("Skipped a picture that cannot be read: %1").arg(path)});
            return false;
        case Readiness::EndsEarly:
            m_cut.append({QStringLiteral("cut:") + path,
                          QStringLiteral("Skipped a picture whose data ends early (is it still "
                                         "being copied?): %1")
                              .arg(path)});
            return false;
        case Readiness::BeingWritten:
        case Readiness::BeingChecked:
            m_program.rotation.passedOverWrites = true;
            break;
        }
        return false;
    }

private:
    void finish()
    {
        if (m_emptied) {
            m_program.rotation.folderEmptied = true;
            return;
        }
        // The keys are "bad:" or "cut:" and the path.
        const QString folder = m_folder;
        TellOnceGathered(m_program, m_unreadable, [&folder](qsizetype count, const QString &key) {
            return QStringLiteral("Skipped %1 pictures that cannot be read in %2 (the first: %3)")
                .arg(count)
                .arg(folder, key.mid(4));
        });
        TellOnceGathered(m_program, m_cut, [&folder](qsizetype count, const QString &key) {
            return QStringLiteral("Skipped %1 pictures whose data ends early (are they still "
                                  "being copied?) in %2 (the first: %3)")
                .arg(count)
                .arg(folder, key.mid(4));
        });
    }

    Program &m_program;
    qsizetype m_allowed;
    QString m_folder;
    QList<std::pair<QString, QString>> m_unreadable;
    QList<std::pair<QString, QString>> m_cut;
    qsizetype m_gone = 0;
    bool m_emptied = false;
};

// A new random pass does not start with the pictures just shown: those of
// the last change with a picture per monitor, else the stored one.
std::vector<int> recentPositions(const RotationWork &work, int stored)
{
    return work.shownPositions.empty() ? std::vector<int>{stored} : work.shownPositions;
}

} // namespace

// Stores the rotation position; while the file cannot be written the position
// lives on in memory, so the rotation still moves on.
void WriteRotationIndex(Program &program, int p)
{
    RotationWork &work = program.rotation;
    int error = 0;
    if (textfile::writeLines(indexFile(program.state), {textfile::computedNumber(p)}, &error)) {
        work.unsavedIndex.reset();
        return;
    }
    work.unsavedIndex = p;
    TellOnce(program, QStringLiteral("index"),
             QStringLiteral("Vellicor cannot save its place in the picture list to %1 (%2); it "
                            "keeps it in memory until it can.")
                 .arg(indexFile(program.state), textfile::failureText(error)));
}

// Brings the exclude list up to date and tells once what the user should know.
void RefreshExcludeList(Program &program)
{
    const QString path =
        settings::dataFile(program.state.DataFolder, QString::fromLatin1(settings::Exclude));
    switch (program.rotation.excludes.refresh(path)) {
    case ExcludeList::Status::Unreadable:
        TellOnce(program, QStringLiteral("exclude-unreadable"),
                 QStringLiteral("Vellicor cannot read the exclude list %1, so no picture is "
                                "skipped for now.")
                     .arg(path));
        break;
    case ExcludeList::Status::Dangling:
        TellOnce(program, QStringLiteral("exclude-unreadable"),
                 QStringLiteral("The exclude list %1 is a symbolic link to a file that does not "
                                "exist, so no picture is skipped for now; the link is left as "
                                "it is.")
                     .arg(path));
        break;
    case ExcludeList::Status::Cut:
        TellOnce(program, QStringLiteral("exclude-cut"),
                 QStringLiteral("The exclude list %1 is longer than Vellicor reads; only its "
                                "first %2 MiB are used.")
                     .arg(path)
                     .arg(ExcludeList::MaxBytes / (1024 * 1024)));
        break;
    default:
        break;
    }
}

void PrefetchNextPicture(Program &program)
{
    const Module1 &state = program.state;
    const ui::Form1 &form1 = program.forms.form1();
    const int count = form1.File1->count();
    if (count == 0)
        return;
    RotationWork &work = program.rotation;
    allowedPictures(program);
    int p = readIndex(program);
    if (state.WallpaperOrder == 0) {
        // The next of the random pass; that it can be read is left to the change.
        const std::vector<int> ahead = PeekRandomPictures(program, 1, recentPositions(work, p));
        if (!ahead.empty())
            program.services.wallpaper.prefetchWallpaper(
                browse::joinPath(form1.Dir1->path(), form1.File1->item(ahead.front())));
        return;
    }
    if (p < 0 || p > count - 1)
        p = 0;
    for (int step = 0; step < count; ++step) {
        const int q = (p + step) % count;
        if (work.allowedMask[size_t(q)]) {
            program.services.wallpaper.prefetchWallpaper(
                browse::joinPath(form1.Dir1->path(), form1.File1->item(q)));
            return;
        }
    }
}

// Chooses the position of the next wallpaper, skipping excluded and unusable
// pictures within one pass; nullopt when there is none. p is the working
// position, stored once the change is made.
std::optional<int> ChooseNextPicture(Program &program, int &p)
{
    Module1 &state = program.state;
    const ui::Form1 &form1 = program.forms.form1();
    const int count = form1.File1->count();
    RotationWork &work = program.rotation;
    allowedPictures(program);
    p = readIndex(program);
    if (state.ManualPick == 1) {
        // After a double-click the rotation goes on from the second picture,
        // or from the first when the list holds only one.
        p = count > 1 ? 1 : 0;
    } else if (state.WallpaperOrder == 0) {
        // The next picture of the random pass that can be set.
        Pass pass(program);
        const std::vector<int> taken = TakeRandomPictures(
            program, 1, recentPositions(work, p),
            [&](int q) {
                return pass.usable(browse::joinPath(form1.Dir1->path(), form1.File1->item(q)));
            },
            [&pass] { return pass.emptied(); });
        if (taken.empty() || pass.emptied())
            return std::nullopt;
        p = taken.front();
        return p;
    }
    if (p > count - 1)
        p = 0;
    state.ManualPick = 0;
    Pass pass(program);
    for (int step = 0; step < count && !pass.emptied(); ++step) {
        const int q = (p + step) % count;
        if (!work.allowedMask[size_t(q)])
            continue;
        if (pass.usable(browse::joinPath(form1.Dir1->path(), form1.File1->item(q)))) {
            p = q;
            return q;
        }
    }
    return std::nullopt;
}

void PrefetchEachMonitor(Program &program, const platform::WallpaperSetter::Monitors &monitors)
{
    const ui::Form1 &form1 = program.forms.form1();
    if (form1.File1->count() == 0)
        return;
    RotationWork &work = program.rotation;
    allowedPictures(program);
    const int start = readIndex(program);
    const UsableAt any = [](int) { return true; };
    PictureSet set;
    if (program.state.WallpaperOrder == 1) {
        set = listedPictureSet(work.allowedMask, start, monitors.count, any);
    } else {
        set.positions = PeekRandomPictures(program, monitors.count, recentPositions(work, start));
    }
    if (set.positions.empty())
        return;
    QStringList paths;
    for (int m = 0; m < monitors.count; ++m) {
        const int q = set.positions[size_t(m) % set.positions.size()];
        paths.append(browse::joinPath(form1.Dir1->path(), form1.File1->item(q)));
    }
    program.services.wallpaper.prefetchWallpapers(paths);
}

std::optional<int> SetPictureOnEachMonitor(Program &program,
                                           const platform::WallpaperSetter::Monitors &monitors)
{
    Module1 &state = program.state;
    const ui::Form1 &form1 = program.forms.form1();
    const int count = form1.File1->count();
    RotationWork &work = program.rotation;
    allowedPictures(program);
    int start = readIndex(program);
    // After a double-click the list goes on from the second picture, as it
    // does with one picture for all monitors.
    if (state.ManualPick == 1)
        start = count > 1 ? 1 : 0;
    state.ManualPick = 0;
    Pass pass(program);
    const QString folder = form1.Dir1->path();
    const UsableAt usableAt = [&](int q) {
        return pass.usable(browse::joinPath(folder, form1.File1->item(q)));
    };
    PictureSet set;
    if (state.WallpaperOrder == 1) {
        set = listedPictureSet(work.allowedMask, start, monitors.count, usableAt);
    } else {
        // The next pictures of the random pass; the primary monitor's is stored.
        set.positions = TakeRandomPictures(program, monitors.count, recentPositions(work, start),
                                           usableAt, [&pass] { return pass.emptied(); });
        set.stored = set.positions.empty() ? 0 : set.positions.front();
    }
    if (set.positions.empty() || pass.emptied())
        return std::nullopt;
    QStringList paths;
    for (int m = 0; m < monitors.count; ++m) {
        const int q = set.positions[size_t(m) % set.positions.size()];
        paths.append(browse::joinPath(folder, form1.File1->item(q)));
    }
    program.services.wallpaper.setWallpapers(paths);
    work.shownPositions = set.positions;
    work.shownPaths = paths;
    work.shownPrimary = monitors.primary;
    WriteRotationIndex(program, set.stored);
    return set.positions[size_t(monitors.primary) % set.positions.size()];
}

std::optional<int> NextListedPicture(Program &program, int current)
{
    const ui::Form1 &form1 = program.forms.form1();
    const int count = form1.File1->count();
    const RotationWork &work = allowedPictures(program);
    Pass pass(program);
    const int first = current < 0 || current >= count - 1 ? 0 : current + 1;
    for (int step = 0; step < count && !pass.emptied(); ++step) {
        const int q = (first + step) % count;
        if (work.allowedMask[size_t(q)] &&
            pass.usable(browse::joinPath(form1.Dir1->path(), form1.File1->item(q))))
            return q;
    }
    return std::nullopt;
}

} // namespace vellicor::rotation
