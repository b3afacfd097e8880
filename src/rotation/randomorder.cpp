#include "randomorder.h"

#include "base/notices.h"
#include "base/program.h"
#include "rotation/randompass.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form1.h"

namespace vellicor::rotation {

namespace {

// The pass file holds a name a line: a folder of many pictures is read whole.
constexpr qint64 PassFileMaxBytes = 16 * 1024 * 1024;

QString passFile(const Program &program)
{
    return settings::dataFile(program.state.DataFolder, QString::fromLatin1(settings::RandomPass));
}

// The file list as a pass sees it, worked out again only when the list was
// read again or is another folder's.
PassList passList(Program &program)
{
    RotationWork &work = program.rotation;
    const ui::Form1 &form1 = program.forms.form1();
    const QString folder = form1.Dir1->path();
    const QStringList &names = form1.File1->entries();
    if (!work.passListKnown || work.passListGeneration != form1.File1->generation() ||
        work.passFolder != folder) {
        work.passPositions.clear();
        work.passPositions.reserve(names.size());
        for (qsizetype i = 0; i < names.size(); ++i)
            work.passPositions.insert(names.at(i), int(i));
        work.passFingerprint = listFingerprint(folder, names);
        work.passListGeneration = form1.File1->generation();
        work.passFolder = folder;
        work.passListKnown = true;
    }
    return PassList{names, work.passPositions, work.allowedMask};
}

// The pass for the list: the one in memory, else the stored one, else a new
// one that does not start with what is shown now.
RandomPass &currentPass(Program &program, const PassList &list, int n,
                        const std::vector<int> &shown)
{
    RotationWork &work = program.rotation;
    const QByteArray &fingerprint = work.passFingerprint;
    if (work.randomPass.list == fingerprint)
        return work.randomPass;
    if (const auto lines = textfile::readLines(passFile(program), PassFileMaxBytes)) {
        if (auto stored = passFromLines(*lines, fingerprint, list)) {
            work.randomPass = std::move(*stored);
            return work.randomPass;
        }
    }
    QStringList recent;
    for (int q : shown) {
        if (q >= 0 && q < list.names.size())
            recent.append(list.names.at(q));
    }
    // The change this pass starts with shows none of them.
    work.randomPass =
        RandomPass{fingerprint, shuffledPass(list, recent, n, program.services.random), 0, {}};
    return work.randomPass;
}

// Stores the pass; while it cannot be written it lives on in memory, and the
// user is told once.
void storePass(Program &program)
{
    int error = 0;
    if (textfile::writeLines(passFile(program), passLines(program.rotation.randomPass), &error))
        return;
    TellOnce(program, QStringLiteral("randompass"),
             QStringLiteral("Vellicor cannot save its random order to %1 (%2); it keeps it in "
                            "memory until it can.")
                 .arg(passFile(program), textfile::failureText(error)));
}

} // namespace

std::vector<int> TakeRandomPictures(Program &program, int n, const std::vector<int> &shown,
                                    const UsableAt &usable, const std::function<bool()> &stopped)
{
    const PassList list = passList(program);
    RandomPass pass = currentPass(program, list, n, shown);
    std::vector<int> taken = takeFromPass(pass, n, list, usable, program.services.random, stopped);
    if (taken.empty() || (stopped && stopped()))
        return taken;
    program.rotation.randomPass = std::move(pass);
    storePass(program);
    return taken;
}

std::vector<int> PeekRandomPictures(Program &program, int n, const std::vector<int> &shown)
{
    const PassList list = passList(program);
    RandomPass &current = currentPass(program, list, n, shown);
    RandomPass pass = current;
    std::optional<QStringList> made;
    const std::vector<int> ahead = takeFromPass(
        pass, n, list, [](int) { return true; }, program.services.random, {}, &made);
    if (made)
        current.following = std::move(made);
    return ahead;
}

} // namespace vellicor::rotation
