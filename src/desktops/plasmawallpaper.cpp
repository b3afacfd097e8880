/*
 * Sets the KDE Plasma wallpaper by sending desktop scripts to the Plasma shell's evaluateScript
 * over the session bus and checking the JSON each prints. script and scriptEach build the
 * JavaScript, embedding URLs and the look only as escaped string literals and declaring the shared
 * helpers inside each function. evaluate carries a script over D-Bus; run parses the answer and
 * compares every changed desktop's read-back Image and FillMode with what was wanted. applySpan
 * first runs screensScript to learn the shell's screen rectangles, then has plasmaspan cut the
 * picture and hands the parts to scriptEach. After a successful set the span cache is trimmed to
 * the parts now shown.
 */
#include "plasmawallpaper.h"

#include "plasmaspan.h"

#include <QColor>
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
#include <variant>

namespace vellicor::platform {

namespace {

// The shell's bus name, tested in canWork and used as the destination of every call.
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
    // Enough for the all-ASCII case: the text plus two quotes; escapes only make it grow.
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    // A character beyond U+FFFF arrives as two UTF-16 units and is written as two escapes, which a
    // JSON or JavaScript reader joins back into one character.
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
    // simplified() folds line breaks and runs of spaces into single spaces, so a multi-line error
    // stays on one line; the ellipsis is added only when something was cut.
    const QString simple = text.simplified();
    return simple.size() <= kLimit ? simple : simple.left(kLimit) + QStringLiteral("…");
}

QString dbusFailure(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    // Either name means nothing owns org.kde.plasmashell; since evaluate turns auto-start off,
    // this is how a missing shell shows.
    if (name == QDBusError::errorString(QDBusError::ServiceUnknown) ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return failure(QStringLiteral("the Plasma shell (plasmashell) is not running. Log in to a "
                                      "Plasma session, or start plasmashell."));
    }
    if (name == QDBusError::errorString(QDBusError::NoReply) ||
        name == QDBusError::errorString(QDBusError::Timeout)) {
        return failure(QStringLiteral("the Plasma shell did not answer in time."));
    }
    // Any other error shows the shell's own message, or the error name when the message is blank.
    const QString message = reply.errorMessage().trimmed();
    return failure(QStringLiteral("the Plasma shell said: %1")
                       .arg(shortened(message.isEmpty() ? name : message)));
}

// The look as a script's object literal: the fill mode, and the colour as
// "#rrggbb", which Plasma's Color setting reads.
QString lookLiteral(const PictureLook &look)
{
    // fillMode is a number and needs no quoting; HexRgb drops alpha, so an opaque red background
    // gives "#ff0000".
    return QStringLiteral("{fillMode: %1, color: %2}")
        .arg(QString::number(PlasmaWallpaperSetter::fillMode(look.style)),
             stringLiteral(QColor(look.background).name(QColor::HexRgb)));
}

// Functions the scripts share, declared inside each script's function.
QString helpers()
{
    // The text holds no %-placeholders, which matters because script and scriptEach append it
    // before calling arg on the whole body.
    return QStringLiteral(R"js(
    // The screens that hold a desktop, left to right, then top to bottom.
    function placedScreens(all) {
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
        return screens;
    }
    // The style and the colour, before the picture: it is shown in them at once.
    function dress(d, look) {
        d.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
        d.writeConfig("FillMode", look.fillMode);
        d.writeConfig("Color", look.color);
        d.writeConfig("Blur", false);
    }
)js");
}

} // namespace

PlasmaWallpaperSetter::PlasmaWallpaperSetter()
    : ThreadedWallpaperSetter(
          ApplyLooking([](const QString &path, const PictureLook &look) {
              // Span goes to applySpan, which draws it as parts; every other style is one picture
              // for all desktops through apply.
              return look.style == PictureStyle::Span ? applySpan(path, look) : apply(path, look);
          }),
          &PlasmaWallpaperSetter::applyEach)
{
}

int PlasmaWallpaperSetter::fillMode(PictureStyle style)
{
    switch (style) {
    case PictureStyle::Fit:
        return 1;
    case PictureStyle::Stretch:
        return 0;
    case PictureStyle::Center:
        return 6;
    case PictureStyle::Tile:
        return 3;
    case PictureStyle::Fill:
    case PictureStyle::Span:
        break;
    }
    // Fill and Span give 2; run checks the read-back FillMode against this same number, so Span's
    // parts are written and checked as Fill.
    return 2;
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
    // Sorted by x, then y, as placedScreens sorts by screenGeometry, so index i here is the screen
    // the script gives the i-th picture; stable_sort keeps Qt's order for screens at the same
    // spot.
    std::stable_sort(screens.begin(), screens.end(), [](QScreen *a, QScreen *b) {
        const QRect ga = a->geometry(), gb = b->geometry();
        return ga.x() != gb.x() ? ga.x() < gb.x() : ga.y() < gb.y();
    });
    m.perMonitor = true;
    m.count = int(screens.size());
    // indexOf gives -1 when the primary screen is not listed, which max turns into 0, the leftmost
    // screen.
    m.primary = std::max(0, int(screens.indexOf(QGuiApplication::primaryScreen())));
    return m;
}

QString PlasmaWallpaperSetter::name() const { return QStringLiteral("plasma"); }

bool PlasmaWallpaperSetter::canWork()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // An invalid reply, when the bus daemon did not answer, counts as not registered.
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kService);
    return registered.isValid() && registered.value();
}

QString PlasmaWallpaperSetter::script(const QString &imageUrl, const PictureLook &look)
{
    // Plasma's desktop scripting; kept to plain ES5, which every Plasma 5 and 6
    // engine runs. evaluateScript answers with what the script printed.
    static const QString body = QStringLiteral(R"js(
(function (image, look) {
    var images = [];
    var fills = [];
    var others = [];
    var all = desktops();
    for (var i = 0; i < all.length; ++i) {
        var d = all[i];
        if (d.wallpaperPlugin != "org.kde.image") {
            others.push(String(d.wallpaperPlugin));
            continue;
        }
        dress(d, look);
        d.writeConfig("Image", image);
        images.push(String(d.readConfig("Image")));
        fills.push(Number(d.readConfig("FillMode")));
    }
    print(JSON.stringify({images: images, fills: fills, others: others}));
)js") + helpers() + QStringLiteral("})(%1, %2);\n");
    // Both values are substituted in one pass, so a percent sign in the URL, as in %20 for a
    // space, is never taken for a placeholder.
    return body.arg(stringLiteral(imageUrl), lookLiteral(look));
}

QString PlasmaWallpaperSetter::scriptEach(const QStringList &imageUrls, const PictureLook &look)
{
    static const QString body = QStringLiteral(R"js(
(function (pictures, look) {
    var images = [];
    var wanted = [];
    var fills = [];
    var others = [];
    var all = desktops();
    var screens = placedScreens(all);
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
        dress(d, look);
        d.writeConfig("Image", image);
        images.push(String(d.readConfig("Image")));
        wanted.push(image);
        fills.push(Number(d.readConfig("FillMode")));
    }
    print(JSON.stringify({images: images, wanted: wanted, fills: fills, others: others}));
)js") + helpers() + QStringLiteral("})([%1], %2);\n");
    QStringList literals;
    // Each URL becomes its own literal in the array the script indexes by place % length; with one
    // URL every screen gets it, since place % 1 is 0.
    for (const QString &url : imageUrls)
        literals.append(stringLiteral(url));
    return body.arg(literals.join(QStringLiteral(", ")), lookLiteral(look));
}

QString PlasmaWallpaperSetter::screensScript()
{
    // Uses the same placedScreens order as scriptEach, so applySpan's i-th rectangle and the
    // script's i-th picture belong to the same screen.
    return QStringLiteral(R"js(
(function () {
    var screens = placedScreens(desktops()).map(function (screen) {
        var g = screenGeometry(screen);
        return {x: g.x, y: g.y, width: g.width, height: g.height};
    });
    print(JSON.stringify({screens: screens}));
)js") + helpers() +
           QStringLiteral("})();\n");
}

EachOutcome PlasmaWallpaperSetter::applyEach(const QStringList &paths, const PictureLook &look)
{
    QStringList urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString());
    const WallpaperOutcome outcome =
        run(scriptEach(urls, look), urls.first(), fillMode(look.style));
    // These pictures are not span parts, so once they show, no cached part is needed.
    if (outcome.kind == WallpaperOutcome::Kind::Set)
        keepOnlySpanParts({});
    return {outcome, {}};
}

WallpaperOutcome PlasmaWallpaperSetter::apply(const QString &path, const PictureLook &look)
{
    const QString url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    const WallpaperOutcome outcome = run(script(url, look), url, fillMode(look.style));
    if (outcome.kind == WallpaperOutcome::Kind::Set)
        keepOnlySpanParts({});
    return outcome;
}

WallpaperOutcome PlasmaWallpaperSetter::applySpan(const QString &path, const PictureLook &look)
{
    // The screens come from the shell rather than Qt, so the parts line up with the order in which
    // scriptEach hands out pictures.
    const std::variant<QString, WallpaperOutcome> answer = evaluate(screensScript());
    if (const auto *failed = std::get_if<WallpaperOutcome>(&answer))
        return *failed;
    QList<QRect> screens;
    const QJsonObject result = QJsonDocument::fromJson(std::get<QString>(answer).toUtf8()).object();
    // Without a screens array the loop does nothing and the one-screen branch below applies Fill.
    for (const QJsonValue &screen : result.value(QLatin1String("screens")).toArray()) {
        const QJsonObject g = screen.toObject();
        const QRect place(qRound(g.value(QLatin1String("x")).toDouble()),
                          qRound(g.value(QLatin1String("y")).toDouble()),
                          qRound(g.value(QLatin1String("width")).toDouble()),
                          qRound(g.value(QLatin1String("height")).toDouble()));
        if (place.isEmpty()) {
            return WallpaperOutcome::failed(
                failure(QStringLiteral("the Plasma shell's screens could not be read: %1")
                            .arg(shortened(std::get<QString>(answer)))));
        }
        screens.append(place);
    }
    // On one screen the picture covers it, as Fill does.
    if (screens.size() < 2)
        return apply(path, {PictureStyle::Fill, look.background});

    // Must run before new parts are written, so that parts of an earlier span the shell never took
    // go while those it shows stay.
    dropUnshownSpanParts();
    const SpanParts parts = spanParts(path, screens);
    if (parts.paths.isEmpty()) {
        // pictureFault means the picture itself could not be read, so the request is refused; a
        // folder or save problem is a failure of the setter.
        return parts.pictureFault ? WallpaperOutcome::refused(parts.why)
                                  : WallpaperOutcome::failed(failure(parts.why));
    }
    QStringList urls;
    for (const QString &part : parts.paths)
        urls.append(QUrl::fromLocalFile(part).toString());
    const WallpaperOutcome outcome =
        run(scriptEach(urls, look), urls.first(), fillMode(look.style));
    if (outcome.kind == WallpaperOutcome::Kind::Set)
        keepOnlySpanParts(parts.paths);
    return outcome;
}

std::variant<QString, WallpaperOutcome> PlasmaWallpaperSetter::evaluate(const QString &script)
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
    // Blocks the calling thread for up to kCallTimeoutMs, 20 s.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    // An error or any other non-reply message type is turned into a message by dbusFailure.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return WallpaperOutcome::failed(dbusFailure(reply));
    // The first argument is the script's printed text; without one the result is empty, which run
    // reports as no answer.
    return reply.arguments().value(0).toString().trimmed();
}

WallpaperOutcome PlasmaWallpaperSetter::run(const QString &script, const QString &url, int fillMode)
{
    const std::variant<QString, WallpaperOutcome> evaluated = evaluate(script);
    if (const auto *failed = std::get_if<WallpaperOutcome>(&evaluated))
        return *failed;
    const QString &answer = std::get<QString>(evaluated);
    const QJsonObject result = QJsonDocument::fromJson(answer.toUtf8()).object();
    // Bad JSON yields an empty object, so unparsable and empty output both land here.
    if (!result.value(QLatin1String("images")).isArray()) {
        return WallpaperOutcome::failed(failure(
            answer.isEmpty()
                ? QStringLiteral("the Plasma shell gave no answer to check the change against.")
                : QStringLiteral("the Plasma shell's answer could not be read: %1")
                      .arg(shortened(answer))));
    }

    const QJsonArray images = result.value(QLatin1String("images")).toArray();
    // No image desktop was changed: the shell has none, or all use other plugins, whose names are
    // deduplicated because several desktops may share one.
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
        // script prints no wanted list, so each desktop is checked against url; scriptEach pairs
        // each image with its own wanted one.
        const QString expected = i < wanted.size() ? wanted.at(i).toString() : url;
        if (images.at(i).toString() != expected) {
            return WallpaperOutcome::failed(
                failure(QStringLiteral("a desktop still holds another picture after the change "
                                       "(%1 instead of %2).")
                            .arg(shortened(images.at(i).toString()), expected)));
        }
    }
    for (const QJsonValue &fill : result.value(QLatin1String("fills")).toArray()) {
        if (fill.toDouble(-1) != fillMode) {
            return WallpaperOutcome::failed(
                failure(QStringLiteral("a desktop did not take the picture style (its fill mode "
                                       "is %1 instead of %2).")
                            .arg(fill.toVariant().toString())
                            .arg(fillMode)));
        }
    }
    // Reached only when every changed desktop holds its wanted picture and the wanted fill mode.
    return WallpaperOutcome::set();
}

} // namespace vellicor::platform
