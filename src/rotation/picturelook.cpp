/*
 * Keeps the picture style and background colour: read from a two-line file in the data folder,
 * handed to the wallpaper setter as a PictureLook, and reflected in the style menu items. Each
 * change goes through useLook, which applies the look, stores it and refreshes the menu. showAgain
 * then sets the pictures on screen once more, so the new look shows at once. Span and the
 * per-monitor option exclude each other: choosing Span turns the option off, and turning the
 * option on calls LeaveSpan.
 */
#include "picturelook.h"

#include "base/notices.h"
#include "base/program.h"
#include "monitors.h"
#include "platform/dialogs.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/form1.h"

#include <QAction>
#include <QColor>

namespace vellicor::rotation {

using platform::PictureLook;
using platform::PictureStyle;

namespace {

QString lookFile(const QString &dataFolder)
{
    return settings::dataFile(dataFolder, QString::fromLatin1(settings::PictureStyle));
}

void storeLook(Program &program, const PictureLook &look)
{
    const QString file = lookFile(program.state.DataFolder);
    int error = 0;
    // The first line is the style's name and the second the colour as #rrggbb. A failed write
    // leaves the look in effect in memory and tells the user once under one key.
    if (!textfile::writeLines(file, {platform::styleName(look.style),
                                     QColor(look.background).name()},
                              &error)) {
        TellOnce(program, QStringLiteral("picture style"),
                 QStringLiteral("Vellicor could not save the picture style to %1: %2. It goes "
                                "on with it in memory.")
                     .arg(file, textfile::failureText(error)));
    }
}

// The pictures on screen, set again in the look now in use.
void showAgain(Program &program)
{
    RotationWork &work = program.rotation;
    const QStringList each = work.shownPaths;
    // With several pictures recorded and the per-monitor option still usable, they are all set
    // again. Otherwise the single current picture is set, and nothing when there is none.
    // MonitorsForEachPicture also clears the record when it says no.
    if (!each.isEmpty() && MonitorsForEachPicture(program))
        program.services.wallpaper.setWallpapers(each);
    else if (!program.state.CurrentPicture.isEmpty())
        program.services.wallpaper.setWallpaper(program.state.CurrentPicture);
}

void useLook(Program &program, const PictureLook &look)
{
    program.services.wallpaper.setLook(look);
    storeLook(program, look);
    ShowPictureStyleItems(program);
}

} // namespace

PictureLook readPictureLook(const QString &dataFolder)
{
    PictureLook look;
    const std::optional<QStringList> lines = textfile::readLines(lookFile(dataFolder));
    if (!lines || lines->isEmpty())
        return look;
    const std::optional<PictureStyle> style = platform::styleNamed(lines->first().trimmed());
    // An unknown style name discards the colour too, leaving the default look.
    if (!style)
        return look;
    look.style = *style;
    const QString colour = lines->value(1).trimmed();
    // Only the seven-character #rrggbb form is taken, so for example #fff keeps the default
    // background.
    if (colour.size() == 7 && colour.startsWith(u'#') && QColor::isValidColorName(colour))
        look.background = QColor::fromString(colour).rgb();
    return look;
}

void LoadPictureLook(Program &program)
{
    const PictureLook look = readPictureLook(program.state.DataFolder);
    program.services.wallpaper.setLook(look);
    // Both stored (a hand edit, a write that failed): Span stays, stored alone.
    if (look.style == PictureStyle::Span && program.rotation.perMonitor) {
        SetPicturePerMonitor(program, false);
        ShowPicturePerMonitorItem(program);
    }
    ShowPictureStyleItems(program);
}

void ShowPictureStyleItems(Program &program)
{
    const ui::Form1 &form1 = program.forms.form1();
    const PictureStyle current = program.services.wallpaper.look().style;
    for (qsizetype i = 0; i < form1.StyleItems.size(); ++i) {
        const PictureStyle style = platform::PictureStyles[i];
        QAction &item = *form1.StyleItems[i];
        item.setChecked(style == current);
        const QString why = program.services.wallpaper.cannotShow(style);
        // The style in use stays open to the user, to leave it.
        item.setEnabled(why.isEmpty() || style == current);
        item.setToolTip(why);
    }
}

void SetPictureStyle(Program &program, PictureStyle style)
{
    PictureLook look = program.services.wallpaper.look();
    if (look.style == style)
        return;
    look.style = style;
    // Turned off before the look is applied, so the menu item refreshed below already shows the
    // option off.
    if (style == PictureStyle::Span && program.rotation.perMonitor)
        SetPicturePerMonitor(program, false);
    useLook(program, look);
    ShowPicturePerMonitorItem(program);
    showAgain(program);
}

void ChooseBackgroundColour(Program &program)
{
    PictureLook look = program.services.wallpaper.look();
    const std::optional<QColor> chosen =
        program.services.dialogs.colour(QColor(look.background), QStringLiteral("Background Colour"));
    // A cancelled dialog or the same colour changes nothing, so there is no file write and no
    // redraw.
    if (!chosen || chosen->rgb() == look.background)
        return;
    look.background = chosen->rgb();
    useLook(program, look);
    showAgain(program);
}

void LeaveSpan(Program &program)
{
    PictureLook look = program.services.wallpaper.look();
    if (look.style != PictureStyle::Span)
        return;
    look.style = PictureStyle::Fill;
    useLook(program, look);
    showAgain(program);
}

} // namespace vellicor::rotation
