#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

namespace vellicor::platform {

// Some desktops read the picture file themselves and ignore the orientation
// a camera records in it (EXIF): swaybg, which Sway and other wlroots
// compositors run, LXQt's pcmanfm-qt and Hyprland's hyprpaper draw a phone's
// upright photo on its side. They are given an upright copy instead, made in
// Vellicor's cache folder ($XDG_CACHE_HOME/Vellicor/upright), one per
// picture shown.

// The picture to give such a desktop: the file itself when it needs no
// turning (or cannot be read here: the desktop then says so itself), or its
// upright copy, made when it is not there yet. The copy's name comes from
// the picture's path, size and time of change, so that a picture changed in
// place gets a new one.
QString uprightPicture(const QString &path);

// Removes the upright copies other than those in use (as uprightPicture
// named them), once the desktop shows the ones in use.
void keepOnlyUprightCopies(const QStringList &inUse);

// Removes the copies made for pictures the desktop did not take (a change
// that failed), keeping those it took last; called before a change makes
// copies, so that a desktop failing change after change never fills the
// cache folder.
void dropUnshownUprightCopies();

// The folder of the copies.
QString uprightFolder();

// The copies a desktop took last in a folder of the cache, each change
// keeping only those it shows: for the upright copies and for Plasma's
// span parts.
class ShownCopies {
public:
    explicit ShownCopies(QString (*folder)()) : m_folder(folder) {}
    // Removes the files other than those in use, remembered as shown.
    void keepOnly(const QStringList &inUse);
    // Removes the files made for a change the desktop did not take.
    void dropUnshown();

private:
    QString (*m_folder)();
    std::mutex m_mutex;
    QStringList m_shown;
};

} // namespace vellicor::platform
