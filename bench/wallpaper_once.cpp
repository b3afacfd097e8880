// Sets the X11 wallpaper once and returns when the server has it: the command
// that bench/wallpaper_bench.sh times against xwallpaper.
//
//   wallpaper_once PICTURE      exit status 0 when the wallpaper was set

#include "platform/x11wallpaper.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: wallpaper_once PICTURE\n", stderr);
        return 2;
    }
    vellicor::platform::X11WallpaperSetter setter;
    setter.setWallpaper(arguments.at(1));
    return setter.waitForIdle(std::chrono::minutes(1)) && setter.lastSucceeded() ? 0 : 1;
}
