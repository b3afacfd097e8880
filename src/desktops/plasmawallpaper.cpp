#include "plasmawallpaper.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QUrl>

#include <algorithm>

namespace vellicor::platform {

namespace {

const QString kService = QStringLiteral("org.kde.plasmashell");

// A script can take long on a busy shell with many desktops.
constexpr int kCallTimeoutMs = 20000;

QString failure(const QString &what)
{
    return QStringLiteral("The wallpaper could not be set on KDE Plasma: %1").arg(what);
}

// A JSON string literal, which is also a JavaScript one. Everything outside
// printable ASCII is written as \uXXXX, so quotes, backslashes, line breaks
// (U+2028 and U+2029 among them, which older engines end a line at) and
// unpaired surrogates all stay inside the literal.
QString stringLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u >= 0x20 && u < 0x7f) {
            out += c;
        } else {
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Only the start of a long answer is worth showing to the user.
QString shortened(const QString &text)
{
    constexpr int kLimit = 200;
    const QString simple = text.simplified();
    return simple.size() <= kLimit ? simple : simple.left(kLimit) + QStringLiteral("…");
}

QString dbusFailure(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    if (name == QDBusError::errorString(QDBusError::ServiceUnknown) ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return failure(QStringLiteral("the Plasma shell (plasmashell) is not running. Log in to a "
                                      "Plasma session, or start plasmashell."));
    }
    if (name == QDBusError::errorString(QDBusError::NoReply) ||
        name == QDBusError::errorString(QDBusError::Timeout)) {
        return failure(QStringLiteral("the Plasma shell did not answer in time."));
    }
    const QString message = reply.errorMessage().trimmed();
    return failure(QStringLiteral("the Plasma shell said: %1")
                       .arg(shortened(message.isEmpty() ? name : message)));
}

} // namespace

PlasmaWallpaperSetter::PlasmaWallpaperSetter()
    : ThreadedWallpaperSetter(&PlasmaWallpaperSetter::apply, {}, &PlasmaWallpaperSetter::applyEach)
{
}

WallpaperSetter::Monitors PlasmaWallpaperSetter::monitors() const
{
    Monitors m;
    QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        m.why = QStringLiteral("KDE Plasma shows one picture on all monitors here: no screen is "
                               "known.");
        return m;
    }
    std::stable_sort(screens.begin(), screens.end(), [](QScreen *a, QScreen *b) {
        const QRect ga = a->geometry(), gb = b->geometry();
        return ga.x() != gb.x() ? ga.x() < gb.x() : ga.y() < gb.y();
    });
    m.perMonitor = true;
    m.count = int(screens.size());
    m.primary = std::max(0, int(screens.indexOf(QGuiApplication::primaryScreen())));
    return m;
}

QString PlasmaWallpaperSetter::name() const { return QStringLiteral("plasma"); }

bool PlasmaWallpaperSetter::canWork()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kService);
    return registered.isValid() && registered.value();
}

QString PlasmaWallpaperSetter::script(const QString &imageUrl)
{
    // Plasma's desktop scripting; kept to plain ES5, which every Plasma 5 and 6
    // engine runs. evaluateScript answers with what the script printed.
    static const QString body = QStringLiteral(R"js(
(function (image) {
    var images = [];
    var others = [];
    var all = desktops();
    for (var i = 0; i < all.length; ++i) {
        var d = all[i];
        if (d.wallpaperPlugin != "org.kde.image") {
            others.push(String(d.wallpaperPlugin));
            continue;
        }
        d.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
        d.writeConfig("Image", image);
        images.push(String(d.readConfig("Image")));
    }
    print(JSON.stringify({images: images, others: others}));
})(%1);
)js");
    return body.arg(stringLiteral(imageUrl));
}

QString PlasmaWallpaperSetter::scriptEach(const QStringList &imageUrls)
{
    static const QString body = QStringLiteral(R"js(
(function (pictures) {
    var images = [];
    var wanted = [];
    var others = [];
    var all = desktops();
    var screens = [];
    for (var i = 0; i < all.length; ++i) {
        if (all[i].screen >= 0 && screens.indexOf(all[i].screen) < 0)
            screens.push(all[i].screen);
    }
    screens.sort(function (a, b) {
        var ga = screenGeometry(a);
        var gb = screenGeometry(b);
        return ga.x != gb.x ? ga.x - gb.x : ga.y - gb.y;
    });
    for (var j = 0; j < all.length; ++j) {
        var d = all[j];
        if (d.wallpaperPlugin != "org.kde.image") {
            others.push(String(d.wallpaperPlugin));
            continue;
        }
        var place = screens.indexOf(d.screen);
        if (place < 0)
            continue;
        var image = pictures[place % pictures.length];
        d.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
        d.writeConfig("Image", image);
        images.push(String(d.readConfig("Image")));
        wanted.push(image);
    }
    print(JSON.stringify({images: images, wanted: wanted, others: others}));
})([%1]);
)js");
    QStringList literals;
    for (const QString &url : imageUrls)
        literals.append(stringLiteral(url));
    return body.arg(literals.join(QStringLiteral(", ")));
}

EachOutcome PlasmaWallpaperSetter::applyEach(const QStringList &paths)
{
    QStringList urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString());
    return {run(scriptEach(urls), urls.first()), {}};
}

WallpaperOutcome PlasmaWallpaperSetter::apply(const QString &path)
{
    const QString url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    return run(script(url), url);
}

WallpaperOutcome PlasmaWallpaperSetter::run(const QString &script, const QString &url)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return WallpaperOutcome::failed(failure(
            QStringLiteral("there is no D-Bus session bus to reach the Plasma shell through.")));
    }

    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/PlasmaShell"),
                                                       QStringLiteral("org.kde.PlasmaShell"),
                                                       QStringLiteral("evaluateScript"));
    // A session without a running shell must not get one started by us.
    call.setAutoStartService(false);
    call << script;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return WallpaperOutcome::failed(dbusFailure(reply));

    const QString answer = reply.arguments().value(0).toString().trimmed();
    const QJsonObject result = QJsonDocument::fromJson(answer.toUtf8()).object();
    if (!result.value(QLatin1String("images")).isArray()) {
        return WallpaperOutcome::failed(failure(
            answer.isEmpty()
                ? QStringLiteral("the Plasma shell gave no answer to check the change against.")
                : QStringLiteral("the Plasma shell's answer could not be read: %1")
                      .arg(shortened(answer))));
    }

    const QJsonArray images = result.value(QLatin1String("images")).toArray();
    if (images.isEmpty()) {
        QStringList others;
        for (const QJsonValue &plugin : result.value(QLatin1String("others")).toArray())
            others << plugin.toString();
        others.removeDuplicates();
        if (others.isEmpty())
            return WallpaperOutcome::failed(
                failure(QStringLiteral("the Plasma shell has no desktops.")));
        return WallpaperOutcome::failed(failure(
            QStringLiteral("the desktops use another wallpaper type (%1); choose 'Image' in "
                           "Plasma's wallpaper settings (right-click the desktop, Configure "
                           "Desktop and Wallpaper).")
                .arg(others.join(QStringLiteral(", ")))));
    }
    // Each desktop's own picture where the script names it, else the one for all.
    const QJsonArray wanted = result.value(QLatin1String("wanted")).toArray();
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QString expected = i < wanted.size() ? wanted.at(i).toString() : url;
        if (images.at(i).toString() != expected) {
            return WallpaperOutcome::failed(
                failure(QStringLiteral("a desktop still holds another picture after the change "
                                       "(%1 instead of %2).")
                            .arg(shortened(images.at(i).toString()), expected)));
        }
    }
    return WallpaperOutcome::set();
}

} // namespace vellicor::platform
