#pragma once

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariantMap>

namespace vellicor::test {

// One Plasma desktop as a desktop script sees it: its wallpaper type and its
// configuration, keyed by group path and key ("Wallpaper/org.kde.image/General/Image").
struct FakeDesktop {
    QString plugin;
    QVariantMap config;
    // Takes no writes, as a desktop whose settings are locked.
    bool ignoresWrites = false;
    // The shell's number of the screen the desktop is on; -1 for none.
    int screen = 0;

    static QString imageKey() { return QStringLiteral("Wallpaper/org.kde.image/General/Image"); }
    QString image() const { return config.value(imageKey()).toString(); }
    bool operator==(const FakeDesktop &) const = default;

    static FakeDesktop picture(const QString &imageUrl)
    {
        return {QStringLiteral("org.kde.image"), {{imageKey(), imageUrl}}};
    }
};

// What became of a script run against fake desktops.
struct ScriptRun {
    QString printed; // what the Plasma shell answers with
    QString error;   // the script's uncaught error; empty when none
    bool evilCalled = false;
};

// Runs a desktop script as the Plasma shell does, with the parts of Plasma's
// scripting it may use: desktops() with wallpaperPlugin, currentConfigGroup,
// writeConfig, readConfig and screen, screenGeometry(screen) from screens,
// and print(). A global evil() records being
// called, for scripts that a file name must not be able to change. The
// desktops are updated with what the script wrote.
inline ScriptRun runDesktopScript(QList<FakeDesktop> &desktops, const QString &script,
                                  const QList<QRect> &screens = {})
{
    QJsonArray states;
    for (const FakeDesktop &d : desktops) {
        states.append(QJsonObject{{QStringLiteral("plugin"), d.plugin},
                                  {QStringLiteral("config"), QJsonObject::fromVariantMap(d.config)},
                                  {QStringLiteral("ignoresWrites"), d.ignoresWrites},
                                  {QStringLiteral("screen"), d.screen}});
    }
    QJsonArray geometries;
    for (const QRect &r : screens) {
        geometries.append(QJsonObject{{QStringLiteral("x"), r.x()},
                                      {QStringLiteral("y"), r.y()},
                                      {QStringLiteral("width"), r.width()},
                                      {QStringLiteral("height"), r.height()}});
    }

    QJSEngine engine;
    const QJSValue setup = engine.evaluate(QStringLiteral(R"js(
var __printed = "";
var __evil = false;
var __states = [];
var __desktops = [];
function print(message) { __printed += String(message); }
function evil() { __evil = true; }
var __screens = [];
function desktops() { return __desktops; }
function screenGeometry(screen) { return __screens[screen]; }
function __load(json, screens) {
    __states = JSON.parse(json);
    __screens = JSON.parse(screens);
    __desktops = __states.map(function (state) {
        var group = [];
        function path(key) { return group.concat([String(key)]).join("/"); }
        return {
            get wallpaperPlugin() { return state.plugin; },
            set wallpaperPlugin(plugin) { state.plugin = String(plugin); },
            get screen() { return state.screen; },
            get currentConfigGroup() { return group.slice(); },
            set currentConfigGroup(names) { group = Array.prototype.map.call(names, String); },
            writeConfig: function (key, value) {
                if (!state.ignoresWrites)
                    state.config[path(key)] = String(value);
            },
            readConfig: function (key, fallback) {
                var p = path(key);
                var known = Object.prototype.hasOwnProperty.call(state.config, p);
                return known ? state.config[p] : fallback;
            }
        };
    });
}
)js"));
    ScriptRun run;
    if (setup.isError()) {
        run.error = setup.toString();
        return run;
    }
    engine.globalObject()
        .property(QStringLiteral("__load"))
        .call({QString::fromUtf8(QJsonDocument(states).toJson(QJsonDocument::Compact)),
               QString::fromUtf8(QJsonDocument(geometries).toJson(QJsonDocument::Compact))});

    const QJSValue result = engine.evaluate(script);
    if (result.isError()) {
        const QString line = result.property(QStringLiteral("lineNumber")).toString();
        run.error = QStringLiteral("Error: %1 at line %2").arg(result.toString(), line);
    }
    run.printed = engine.globalObject().property(QStringLiteral("__printed")).toString();
    run.evilCalled = engine.globalObject().property(QStringLiteral("__evil")).toBool();

    const QJSValue json = engine.evaluate(QStringLiteral("JSON.stringify(__states)"));
    const QJsonArray after = QJsonDocument::fromJson(json.toString().toUtf8()).array();
    for (qsizetype i = 0; i < desktops.size() && i < after.size(); ++i) {
        const QJsonObject state = after.at(i).toObject();
        desktops[i].plugin = state.value(QStringLiteral("plugin")).toString();
        desktops[i].config = state.value(QStringLiteral("config")).toObject().toVariantMap();
    }
    return run;
}

} // namespace vellicor::test
