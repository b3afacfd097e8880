#pragma once

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/loadednetwork.h"
#include "platform/qttray.h"
#include "platform/random.h"
#include "platform/services.h"
#include "desktops/wallpaper.h"

#include <memory>

namespace vellicor {

// The real desktop services of a running program.
struct RealServices {
    platform::QtDialogs dialogs;
    std::unique_ptr<platform::WallpaperSetter> wallpaper = platform::createWallpaperSetter();
    platform::QtDesktop desktop;
    platform::QtTray tray;
    platform::SystemClock clock;
    platform::StdRandom random;
    platform::LoadedNetwork network{platform::LoadedNetwork::programPlaces()};

    platform::Services services()
    {
        return {dialogs, *wallpaper, desktop, tray, clock, random, network};
    }
};

} // namespace vellicor
