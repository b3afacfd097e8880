// Sets the X11 wallpaper once and returns when the server has it: the command
// that bench/wallpaper_bench.sh times against other root window setters.
//
//   wallpaper_once PICTURE              exit status 0 when the wallpaper was set
//   wallpaper_once --prefetched PICTURE [ROUNDS]
//       as the running program does on a due tick: the picture is decoded
//       ahead (prefetchWallpaper), then the time from setWallpaper to the
//       server having the new root pixmap is printed, in milliseconds, once
//       per round (median last)

#include "desktops/x11wallpaper.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    vellicor::platform::X11WallpaperSetter setter;
    if (arguments.size() >= 3 && arguments.at(1) == u"--prefetched") {
        const QString picture = arguments.at(2);
        const int rounds = arguments.size() > 3 ? arguments.at(3).toInt() : 10;
        // The first change warms what a running program has warm already.
        setter.setWallpaper(picture);
        if (!setter.waitForIdle(std::chrono::minutes(1)) || !setter.lastSucceeded())
            return 1;
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) {
            setter.prefetchWallpaper(picture);
            setter.waitForIdle(std::chrono::minutes(1));
            QElapsedTimer timer;
            timer.start();
            setter.setWallpaper(picture);
            if (!setter.waitForIdle(std::chrono::minutes(1)) || !setter.lastSucceeded())
                return 1;
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            std::printf("%.2f\n", times.back());
        }
        std::sort(times.begin(), times.end());
        std::printf("median %.2f ms\n", times[times.size() / 2]);
        return 0;
    }
    if (arguments.size() != 2) {
        std::fputs("usage: wallpaper_once PICTURE | --prefetched PICTURE [ROUNDS]\n", stderr);
        return 2;
    }
    setter.setWallpaper(arguments.at(1));
    return setter.waitForIdle(std::chrono::minutes(1)) && setter.lastSucceeded() ? 0 : 1;
}
