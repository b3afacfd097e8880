#pragma once

#include <QString>
#include <QtGlobal>

namespace vellicor {

// What the tray icon needs to be added and later removed again.
struct TrayIconData {
    QString tip;        // always "Vellicor"
    bool added = false; // the icon has been added and not yet removed
};

// The program-wide state shared by every window and routine. One instance is
// owned by the application and handed around by reference, so a test can
// build a fresh program state. Text values start empty, numbers at 0.
struct Module1 {
    // Data folder and settings files.
    QString DefaultDataFolder;
    QString DataFolder;
    QString StoredFolderPath;
    QString TimerFile;

    // Delay settings and countdown.
    QString DelayValue;
    QString DelayUnit;
    qint16 DelayTicks = 0;
    int Countdown = 0;
    int ChangePending = 0;
    int ManualPick = 0;
    int NoPicturesNoticed = 0;

    // Order flags: 1 list order, 0 random.
    int WallpaperOrder = 0;
    int SlideShowOrder = 0;

    // The picture last set as wallpaper or previewed.
    QString CurrentPicture;
    int CurrentIndex = 0;

    QString AppTitle;
    int EditNoticePending = 0;
    TrayIconData TrayIcon;

    // Results of the image-header probe. The depth is kept wider than a byte
    // so that a malformed header shows the value it computes.
    qint32 ImageWidth = 0;
    qint32 ImageHeight = 0;
    int ImageDepth = 0;
    qint32 ImageKind = 0;

    // Working values of the file actions.
    QString SelectedItem;
    QString OldPath;
    QString NewFileName;
    QString NewPath;

    // Slide show.
    qint16 StretchMode = 0;
    int SlidePosition = 0;
    int SlideElapsed = 0;
};

} // namespace vellicor
