#pragma once

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/network.h"
#include "platform/random.h"
#include "platform/services.h"
#include "platform/tray.h"
#include "desktops/wallpaper.h"

#include <QMap>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>

// Stand-ins for the desktop services, for tests: they record what the program
// asked for and answer from a script.
namespace vellicor::platform::fake {

struct Box {
    bool isInput = false;
    QString text; // the message, or the prompt of an input box
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    QString title;
    QString defaultAnswer;
    std::optional<Answer> defaultButton; // the button Enter presses, when not the usual one
};

class FakeDialogs final : public Dialogs {
public:
    Answer message(const QString &text, Icon icon, Buttons buttons, const QString &title,
                   std::optional<Answer> defaultButton = std::nullopt) override;
    QString input(const QString &prompt, const QString &title, const QString &defaultAnswer) override;
    void notice(const QString &text, const QString &) override { notices.append(text); }
    std::optional<QColor> colour(const QColor &initial, const QString &title) override;

    QStringList notices;            // texts of the boxes nothing waits on
    QList<Box> boxes;               // every box shown, in order
    std::deque<Answer> answers;     // next answers of message boxes; unscripted: the default
                                    // button, else OK, or No
    std::deque<QString> inputs;     // next answers of input boxes; unscripted: cancelled
    std::deque<QColor> colours;     // next answers of colour boxes; unscripted: cancelled
    std::function<void(const Box &)> onBox; // runs while a box is "open"
};

class FakeWallpaper final : public WallpaperSetter {
public:
    void setWallpaper(const QString &path) override { set.append(path); }
    void prefetchWallpaper(const QString &path) override { prefetched.append(path); }
    QString name() const override { return QStringLiteral("fake"); }
    Monitors monitors() const override { return layout; }
    void setWallpapers(const QStringList &paths) override { setEach.append(paths); }
    void prefetchWallpapers(const QStringList &paths) override { prefetchedEach.append(paths); }
    void setRefusalHandler(RefusalHandler handler) override { refusalHandler = std::move(handler); }
    void setStatusHandler(StatusHandler handler) override { statusHandler = std::move(handler); }
    void setNoteHandler(NoteHandler handler) override { noteHandler = std::move(handler); }
    void setLook(const PictureLook &look) override
    {
        WallpaperSetter::setLook(look);
        looks.append(look);
    }
    QString cannotShow(PictureStyle style) const override { return refusedStyles.value(style); }
    // Refuses a picture as a real setter does, from a thread of its own.
    void refuse(const QString &path, const QString &why);
    // Reports whether the desktop took a picture, from a thread of its own.
    void report(const QString &problem);
    // Tells what it changed besides the picture, from a thread of its own.
    void note(const QString &text);
    QStringList set;
    QStringList prefetched;
    // One monitor, holding one picture for all, unless a test says otherwise.
    Monitors layout{false, 1, 0, QStringLiteral("This desktop shows one picture on all monitors.")};
    QList<QStringList> setEach;        // each call of setWallpapers
    QList<QStringList> prefetchedEach; // each call of prefetchWallpapers
    QList<PictureLook> looks; // each call of setLook
    // The styles this desktop cannot show, each with why; all can unless a
    // test says otherwise.
    QMap<PictureStyle, QString> refusedStyles;
    RefusalHandler refusalHandler;
    StatusHandler statusHandler;
    NoteHandler noteHandler;
};

class FakeDesktop final : public Desktop {
public:
    bool openUrl(const QUrl &url) override { return opened(urls, url); }
    bool openPath(const QString &path) override { return opened(openedPaths, path); }
    bool openTextFile(const QString &path) override { return opened(textFiles, path); }
    void minimizeAllWindows() override { ++minimizeAllCount; }
    void setClipboardText(const QString &text) override { clipboard = text; }
    void forgetMinimisedStart(QWindow *) override {}

    bool openerInstalled = true; // false: every open fails, as without xdg-open
    QList<QUrl> urls;            // what was handed on, in order
    QStringList openedPaths;
    QStringList textFiles;
    int minimizeAllCount = 0;
    QString clipboard;

private:
    template <typename List, typename Item> bool opened(List &list, const Item &item)
    {
        if (openerInstalled)
            list.append(item);
        return openerInstalled;
    }
};

class FakeTray final : public Tray {
    Q_OBJECT
public:
    void add(const QString &tip, const QIcon &) override;
    void remove() override { shown = false; }
    bool isShown() const override { return shown; }
    void notify(const QString &title, const QString &text) override
    {
        notes.append(title + u'|' + text);
    }
    void setMenu(const QList<MenuEntry> &entries) override { menu = entries; }
    void click(Click c) { emit clicked(c); }
    QList<MenuEntry> menu;

    QStringList notes; // "title|text" of every note, in order
    bool shown = false;
    QString tip;
    int addCount = 0;
};

class FakeClock final : public Clock {
public:
    QDateTime now() const override { return time; }
    QDateTime time{QDate(2024, 12, 31), QTime(21, 5, 7)};
};

// Draws from a script of numbers; each is clamped into the requested range.
// When the script runs dry it counts up from lo.
class FakeRandom final : public Random {
public:
    int uniform(int lo, int hi) override;
    std::deque<int> script;
    int draws = 0;
};

class FakeNetwork final : public Network {
public:
    void get(const QUrl &url, std::function<void(const FetchResult &)> done) override;
    QList<QUrl> requests;
    FetchResult answer;
};

// All of the above, ready to hand to the program.
struct FakeServices {
    FakeDialogs dialogs;
    FakeWallpaper wallpaper;
    FakeDesktop desktop;
    FakeTray tray;
    FakeClock clock;
    FakeRandom random;
    FakeNetwork network;

    Services services() { return {dialogs, wallpaper, desktop, tray, clock, random, network}; }
};

} // namespace vellicor::platform::fake
