#pragma once

#include "rotation/endchecks.h"
#include "rotation/excludelist.h"
#include "rotation/randompass.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vellicor::rotation {

// What the rotation keeps between changes beyond the shared variables.
struct RotationWork {
    ExcludeList excludes;

    // The positions of the picture list that the exclude list leaves, for the
    // list and exclude list they were worked out from.
    std::vector<int> allowed;
    std::vector<bool> allowedMask;
    quint64 allowedListGeneration = 0;
    quint64 allowedExcludeGeneration = 0;
    QString allowedFolder;
    bool allowedKnown = false;

    // Random order's shuffled pass over the folder, and what it is matched
    // with: the fingerprint of the folder and its names, and each name's
    // position, for the list of generation passListGeneration in passFolder.
    RandomPass randomPass;
    QByteArray passFingerprint;
    QHash<QString, int> passPositions;
    quint64 passListGeneration = 0;
    QString passFolder;
    bool passListKnown = false;

    // A different picture on each monitor: the option as stored, and what
    // the last change set with it (list positions, and each monitor's path
    // with the primary monitor's place), for a new random pass and a
    // double-click.
    bool perMonitor = false;
    std::vector<int> shownPositions;
    QStringList shownPaths;
    int shownPrimary = 0;

    // The looks at large pictures that do not end as they should.
    EndChecks endChecks;

    // The last choice passed over a picture that was still being written
    // (or still being looked at).
    bool passedOverWrites = false;
    // The last choice found most pictures of the folder gone at once.
    bool folderEmptied = false;
    // The folder is being read again after that.
    bool readingAgain = false;
    // Counts the changes queued for when such pictures have settled, and the
    // changes made: a queued one is made only while it is the latest.
    quint64 queuedChange = 0;
    // The rotation position, kept here while the index file cannot be written.
    std::optional<int> unsavedIndex;

    // The stored picture folder while it is missing (a drive not mounted yet);
    // the rotation runs on another folder meanwhile and comes back to it.
    QString missingFolder;
    // The stored delay line when it is not a usable delay; the rotation runs on
    // the default meanwhile, and the line is kept unless the user changes it.
    QString storedUnusableDelay;
    // When the user last picked a picture in the file list (a click or a
    // key); not valid before the first.
    QElapsedTimer userPicked;
    // The picture a change set while the user held the selection on another
    // one: the caption names it until the selection moves.
    QString heldCaptionName;
    // The timer settings have been read: from now on there is something to save.
    bool settingsLoaded = false;
};

} // namespace vellicor::rotation
