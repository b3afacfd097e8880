#include "program.h"

#include "base/notices.h"
#include "desktops/wallpaper.h"
#include "rotation/engine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

namespace vellicor {

Program::Program(platform::Services s) : services(s), forms(*this)
{
    QObject::connect(&folderWatch, &rotation::FolderWatch::returned, &folderWatch,
                     [this](const QString &folder) { rotation::FolderReturned(*this, folder); });
    // A picture the desktop could not take is told from the tray, once. The
    // setter calls from its own thread; the note is made on the window thread.
    services.wallpaper.setRefusalHandler(
        [alive = std::weak_ptr<int>(alive), this](const QString &path, const QString &why) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [alive, this, path, why] {
                    // A picture the user renamed or deleted meanwhile is no news.
                    if (alive.lock() && QFileInfo::exists(path))
                        TellOnce(*this, QStringLiteral("refused:") + path,
                                 QStringLiteral("%1 did not become the wallpaper: %2")
                                     .arg(path, why));
                },
                Qt::QueuedConnection);
        });
    // Whether the desktop took the picture: a failure is told once, until a
    // later picture takes again.
    services.wallpaper.setStatusHandler([alive = std::weak_ptr<int>(alive),
                                         this](const QString &problem) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, this, problem] {
                if (!alive.lock())
                    return;
                if (problem.isEmpty())
                    ForgetTold(*this, QStringLiteral("wallpaper"));
                else
                    TellOnce(*this, QStringLiteral("wallpaper"), problem);
            },
            Qt::QueuedConnection);
    });
    // What a setter changed on the desktop besides the picture (a picture
    // style that showed nothing) is told once.
    services.wallpaper.setNoteHandler([alive = std::weak_ptr<int>(alive), this](const QString &note) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, this, note] {
                if (alive.lock())
                    TellOnce(*this, QStringLiteral("wallpaper-note:") + note, note);
            },
            Qt::QueuedConnection);
    });
}

Program::~Program()
{
    services.wallpaper.setRefusalHandler({});
    services.wallpaper.setStatusHandler({});
    services.wallpaper.setNoteHandler({});
}

} // namespace vellicor
