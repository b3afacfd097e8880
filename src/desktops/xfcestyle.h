#pragma once

#include "pictures/picturestyle.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <utility>

namespace vellicor::platform {

// xfdesktop's image-style for a picture style: Fill Zoomed (5), Fit Scaled
// (4), Stretch Stretched (3), Center Centered (1), Tile Tiled (2), Span
// Spanning screens (6).
int xfceImageStyle(PictureStyle style);
// Its name as XFCE's settings show it: "Zoomed".
QString xfceImageStyleName(PictureStyle style);

// What a look asks of the workspaces, in the order to write it.
struct XfceLookChanges {
    QList<std::pair<QString, QVariant>> values;
    bool noneReplaced = false; // a workspace's style was None, which shows no picture
    bool redraws = false;      // a workspace that shows a picture draws it anew
};

// The look for each workspace ("/backdrop/screen0/monitorX/workspaceN")
// where backdrop (as read before) holds something else: its image-style,
// where none is stored counting as xfdesktop's own Zoomed; for Fit and
// Center, whose bands show it, a solid colour-style and the colour as rgba1.
XfceLookChanges xfceLookChanges(const QVariantMap &backdrop, const QStringList &workspaces,
                                const PictureLook &look);

} // namespace vellicor::platform
