#pragma once

#include "pictures/picturestyle.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace vellicor::platform {

// xfdesktop's image-style for a picture style: Fill Zoomed (5), Fit Scaled
// (4), Stretch Stretched (3), Center Centered (1), Tile Tiled (2), Span
// Spanning screens (6).
int xfceImageStyle(PictureStyle style);
// Its name as XFCE's settings show it: "Zoomed".
QString xfceImageStyleName(PictureStyle style);

// Sets one xfconf property; false, and the first refusal kept, when it fails.
using SetXfceProperty = std::function<bool(const QString &property, const QVariant &value)>;

// What writing a look changed.
struct XfceLookWritten {
    bool noneReplaced = false; // a workspace's style was None, which shows no picture
};

// Writes the look into each workspace ("/backdrop/screen0/monitorX/workspaceN")
// where backdrop (as read before) holds something else: its image-style,
// where none is stored counting as xfdesktop's own Zoomed; for Fit and
// Center, whose bands show it, a solid colour-style and the colour as rgba1.
XfceLookWritten writeXfceLook(const QVariantMap &backdrop, const QStringList &workspaces,
                              const PictureLook &look, const SetXfceProperty &set);

} // namespace vellicor::platform
