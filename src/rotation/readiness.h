#pragma once

#include <QDateTime>
#include <QString>

namespace vellicor::rotation {

class EndChecks;

// Whether a picture can become the wallpaper now. Every state but Ready is
// for this turn only: the picture is looked at again at its next turn.
enum class Readiness {
    Ready,
    Unreadable,   // the header tells no size (not a picture, gone, unreadable)
    BeingWritten, // modified within the last two seconds: a copy still writing it
    EndsEarly,    // its image data stops before its end: a copy cut short
    BeingChecked, // large and not ending as it should: looked at on another thread
};

// How long after its last write a picture counts as still being written.
inline constexpr qint64 SettleMs = 2000;

// The header probe, then the time of the file's last modification against
// now (a file that is written has it moved with every write, so it also
// tells a size that still grows), then whether its data ends early: from
// its ends at once, or from a walk over it that checks takes on another
// thread.
Readiness pictureReadiness(const QString &path, const QDateTime &now, EndChecks &checks);

} // namespace vellicor::rotation
