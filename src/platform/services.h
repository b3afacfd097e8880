#pragma once

namespace vellicor::platform {

class Dialogs;
class WallpaperSetter;
class Desktop;
class Tray;
class Clock;
class Random;
class Network;

// Every service the program takes from the operating system and the desktop.
// The application fills it with the real implementations, tests with fakes.
struct Services {
    Dialogs &dialogs;
    WallpaperSetter &wallpaper;
    Desktop &desktop;
    Tray &tray;
    Clock &clock;
    Random &random;
    Network &network;
};

} // namespace vellicor::platform
