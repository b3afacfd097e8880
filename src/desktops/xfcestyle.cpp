/*
 * Maps picture styles to xfdesktop's image-style numbers and names, and works out which
 * per-workspace backdrop settings a look must change. xfceLookChanges compares each workspace's
 * stored image-style, and for Fit and Center its colour-style and rgba1, with the wanted values.
 * It queues only the ones that differ. numbers and sameColour read a stored colour whether it
 * comes as a marshalled D-Bus array or a plain list.
 */
#include "xfcestyle.h"

#include <QColor>
#include <QDBusArgument>
#include <QDBusVariant>

#include <cmath>

namespace vellicor::platform {

namespace {

constexpr int ImageStyleNone = 0;
constexpr int ImageStyleZoomed = 5;
constexpr int ColorStyleSolid = 0;

// The four numbers of an rgba property as xfconf hands them back: a list of
// variants, still marshalled or not.
QList<double> numbers(const QVariant &value)
{
    QList<double> found;
    // A value still in D-Bus form is read as an array of variants.
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusVariant item;
            argument >> item;
            found.append(item.variant().toDouble());
        }
        argument.endArray();
        return found;
    }
    // An unmarshalled list may still hold QDBusVariant items, so each one is unwrapped.
    for (const QVariant &item : value.toList())
        found.append(item.canConvert<QDBusVariant>() ? item.value<QDBusVariant>().variant().toDouble()
                                                     : item.toDouble());
    return found;
}

bool sameColour(const QVariant &held, const QList<double> &wanted)
{
    const QList<double> have = numbers(held);
    // A missing or malformed colour gives a list of a different size and so counts as different.
    if (have.size() != wanted.size())
        return false;
    for (qsizetype i = 0; i < have.size(); ++i) {
        // The tolerance is half an 8-bit step. For example, a stored 0.501 against a wanted
        // 0.50196 is close enough to count as the same.
        if (std::abs(have[i] - wanted[i]) > 0.5 / 255)
            return false;
    }
    return true;
}

} // namespace

int xfceImageStyle(PictureStyle style)
{
    switch (style) {
    case PictureStyle::Fill:
        return ImageStyleZoomed;
    case PictureStyle::Fit:
        return 4;
    case PictureStyle::Stretch:
        return 3;
    case PictureStyle::Center:
        return 1;
    case PictureStyle::Tile:
        return 2;
    case PictureStyle::Span:
        return 6;
    }
    // A value outside the listed styles falls back to Zoomed.
    return ImageStyleZoomed;
}

QString xfceImageStyleName(PictureStyle style)
{
    switch (style) {
    case PictureStyle::Fill:
        break;
    case PictureStyle::Fit:
        return QStringLiteral("Scaled");
    case PictureStyle::Stretch:
        return QStringLiteral("Stretched");
    case PictureStyle::Center:
        return QStringLiteral("Centered");
    case PictureStyle::Tile:
        return QStringLiteral("Tiled");
    case PictureStyle::Span:
        return QStringLiteral("Spanning screens");
    }
    return QStringLiteral("Zoomed");
}

XfceLookChanges xfceLookChanges(const QVariantMap &backdrop, const QStringList &workspaces,
                                const PictureLook &look)
{
    XfceLookChanges changes;
    const int style = xfceImageStyle(look.style);
    const bool banded = look.style == PictureStyle::Fit || look.style == PictureStyle::Center;
    const QColor colour(look.background);
    // Alpha is always 1.0, so the bands are opaque.
    const QList<double> rgba{colour.redF(), colour.greenF(), colour.blueF(), 1.0};
    for (const QString &workspace : workspaces) {
        const qsizetype before = changes.values.size();
        const QString styleKey = workspace + QStringLiteral("/image-style");
        const QVariant held = backdrop.value(styleKey);
        // A workspace with no stored style counts as Zoomed (5), so Fill writes no style for it.
        const int heldStyle = held.isValid() ? held.toInt() : ImageStyleZoomed;
        if (heldStyle != style)
            changes.values.append({styleKey, style});
        if (banded) {
            const QString colourStyleKey = workspace + QStringLiteral("/color-style");
            const QVariant heldColourStyle = backdrop.value(colourStyleKey);
            // A missing colour-style is written as Solid too.
            if (!heldColourStyle.isValid() || heldColourStyle.toInt() != ColorStyleSolid)
                changes.values.append({colourStyleKey, ColorStyleSolid});
            const QString colourKey = workspace + QStringLiteral("/rgba1");
            if (!sameColour(backdrop.value(colourKey), rgba))
                changes.values.append({colourKey, QVariantList{rgba[0], rgba[1], rgba[2], rgba[3]}});
        }
        // A workspace counts only if it queued a change. For example, one held at None (0) and set
        // to Fit sets noneReplaced; one held at Tiled sets redraws.
        if (changes.values.size() > before) {
            if (heldStyle == ImageStyleNone)
                changes.noneReplaced = true;
            else
                changes.redraws = true;
        }
    }
    return changes;
}

} // namespace vellicor::platform
