#pragma once

#include <QList>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QStringList>

namespace vellicor::platform {

// "Span" on KDE Plasma, which lays a picture on each screen by itself: the
// picture is laid once over the rectangle around the screens, covering it
// as Fill does, and each screen is given its own part, a prepared picture
// in Vellicor's cache folder ($XDG_CACHE_HOME/Vellicor/span). A part's name
// comes from the picture's path, size and time of change and the screens'
// places, so that the shell never takes a new part for one it has loaded.

// What became of the parts of a picture.
struct SpanParts {
    QStringList paths;         // one per screen, in the screens' order; empty on failure
    QString why;               // for the user, when there are none
    bool pictureFault = false; // the picture could not be read (else: not saved)
};

// The parts of the picture for screens at these places (one coordinate
// space); made where they are not there yet.
SpanParts spanParts(const QString &path, const QList<QRect> &screens);

// Removes the parts other than those in use, once the desktop shows them.
void keepOnlySpanParts(const QStringList &inUse);

// Removes the parts made for a picture the shell did not take, keeping
// those it took last; called before new parts are made.
void dropUnshownSpanParts();

// The folder of the parts.
QString spanFolder();

} // namespace vellicor::platform
