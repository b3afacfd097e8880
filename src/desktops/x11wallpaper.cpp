#include "x11wallpaper.h"

#include "pictures/picturestyle.h"
#include "platform/xcbhandles.h"
#include "x11monitors.h"
#include "x11publish.h"
#include "x11screen.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>

#include <xcb/xcb.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

// Plain XCB rather than Xlib: it is safe on a worker thread, and its errors
// come back per request instead of through a process-wide error handler.
// The screen's pixels (x11screen), its monitors (x11monitors) and the drawing
// of the root window's background (x11publish) have files of their own.

namespace vellicor::platform {

namespace {

using x11::PixelFormat;
using x11::Placed;
using xcb::Connection;

// A picture's file as it was when decoded: a rename, a deletion or a
// replacement since then shows in one of these.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};

    static std::optional<FileStamp> of(const QString &path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return std::nullopt;
        return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    }
    bool operator==(const FileStamp &o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// The display as this setter draws on it.
struct Display {
    Connection connection;
    const xcb_screen_t *screen = nullptr;
    PixelFormat format;
    QList<QRect> monitors; // larger ones first, the order they are drawn in
    QRect primary;         // the primary monitor, where RandR names one
};

std::variant<Display, WallpaperOutcome> openDisplay()
{
    // A connection of its own for every picture: its resources are the ones
    // kept after it closes, and freed as a whole by the next setter.
    int screenNumber = 0;
    Display d;
    d.connection.reset(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t *c = d.connection.get();
    if (xcb_connection_has_error(c)) {
        return WallpaperOutcome::failed(
            QStringLiteral("The wallpaper could not be set: the X display \"%1\" cannot be "
                           "reached.")
                .arg(qEnvironmentVariable("DISPLAY")));
    }
    d.screen = x11::screenOf(c, screenNumber);
    const std::optional<PixelFormat> format =
        d.screen ? x11::rootPixelFormat(c, d.screen) : std::nullopt;
    if (!format) {
        return WallpaperOutcome::failed(QStringLiteral(
            "The wallpaper could not be set: the X display uses a colour depth Vellicor "
            "cannot draw in (it draws in 16 and 24 bits)."));
    }
    d.format = *format;
    d.monitors = x11::monitorsOf(c, d.screen, &d.primary);
    return d;
}

// The rectangle around all monitors, where "Span" lays its one picture.
QRect around(const QList<QRect> &monitors)
{
    QRect all;
    for (const QRect &m : monitors)
        all |= m;
    return all;
}

// The picture laid on each monitor as look says (or, for "Span", once over
// the rectangle around them), in the server's pixels; empty, and the reason
// in *why, when it cannot be decoded. Pictures to be held until a later
// change own their pixels: a view into a larger decode would hold all of it.
QList<Placed> render(const QString &path, const QList<QRect> &monitors, const PixelFormat &format,
                     const PictureLook &look, QString *why, bool held = false)
{
    const bool span = look.style == PictureStyle::Span && monitors.size() > 1;
    const QList<QRect> places = span ? QList<QRect>{around(monitors)} : monitors;
    // Monitors of one size share a copy.
    QList<QSize> sizes;
    for (const QRect &m : places) {
        if (!sizes.contains(m.size()))
            sizes.append(m.size());
    }
    QList<QImage> laid = readStyledEach(path, sizes, look, why);
    if (laid.isEmpty())
        return {};
    for (QImage &image : laid) {
        image = x11::toServerPixels(image, format);
        if (held)
            image.detach(); // copies a view's pixels out of what it views
    }
    QList<Placed> pictures;
    for (const QRect &m : places)
        pictures.append({m.topLeft(), laid.at(sizes.indexOf(m.size()))});
    return pictures;
}

// Each monitor's picture of paths (taken left to right, then top to bottom,
// again from the first when there are fewer) laid on it as look says
// ("Span" as "Fill": each monitor has a picture of its own), in drawing
// order (larger monitors first). A picture that cannot be decoded is added
// to refused, and its monitors are left out. Pictures to be held until a
// later change own their pixels.
QList<Placed> renderEach(const QStringList &paths, const Display &d, const PictureLook &look,
                         QList<std::pair<QString, QString>> *refused, bool held = false)
{
    // The picture of each monitor in drawing order (larger ones first), from
    // its place left to right, then top to bottom.
    QList<int> byPlace(d.monitors.size());
    for (qsizetype k = 0; k < byPlace.size(); ++k)
        byPlace[k] = int(k);
    std::stable_sort(byPlace.begin(), byPlace.end(), [&](int a, int b) {
        const QRect &ra = d.monitors.at(a), &rb = d.monitors.at(b);
        return ra.x() != rb.x() ? ra.x() < rb.x() : ra.y() < rb.y();
    });
    QStringList pathOf(d.monitors.size());
    for (qsizetype place = 0; place < byPlace.size(); ++place)
        pathOf[byPlace[place]] = paths.at(place % paths.size());

    // Each picture is decoded once, scaled to cover each of its monitors.
    struct Decoded {
        QList<QSize> sizes;
        QList<QImage> covering; // empty when refused
    };
    QHash<QString, Decoded> decoded;
    for (const QString &path : std::as_const(pathOf)) {
        if (decoded.contains(path))
            continue;
        Decoded &one = decoded[path];
        for (qsizetype k = 0; k < d.monitors.size(); ++k) {
            if (pathOf[k] == path && !one.sizes.contains(d.monitors[k].size()))
                one.sizes.append(d.monitors[k].size());
        }
        QString why;
        one.covering = readStyledEach(path, one.sizes, look, &why);
        if (one.covering.isEmpty())
            refused->append({path, why});
        for (QImage &image : one.covering) {
            image = x11::toServerPixels(image, d.format);
            if (held)
                image.detach(); // copies a view's pixels out of what it views
        }
    }
    // In drawing order; a monitor whose picture was refused stays black.
    QList<Placed> pictures;
    for (qsizetype k = 0; k < d.monitors.size(); ++k) {
        const Decoded &one = decoded[pathOf[k]];
        if (!one.covering.isEmpty()) {
            pictures.append({d.monitors[k].topLeft(),
                             one.covering.at(one.sizes.indexOf(d.monitors[k].size()))});
        }
    }
    return pictures;
}

} // namespace

// The picture decoded ahead of its change, for the monitors and pixel
// format it was made for.
struct X11PreparedPicture {
    std::mutex mutex;
    QString path;
    std::optional<FileStamp> stamp;
    QList<QRect> monitors;
    PixelFormat format;
    // The look asked for last; what was decoded ahead was laid in it.
    PictureLook look;
    PictureLook preparedLook;
    QList<Placed> pictures;

    // Or a picture per monitor, decoded ahead for the same monitors and
    // pixel format; path is empty then.
    QStringList eachPaths;
    QList<std::optional<FileStamp>> eachStamps;

    bool fits(const QString &p, const Display &d) const
    {
        return !pictures.isEmpty() && eachPaths.isEmpty() && p == path && d.monitors == monitors &&
               d.format == format && look == preparedLook && stamp && FileStamp::of(p) == stamp;
    }
    bool fitsEach(const QStringList &paths, const Display &d) const
    {
        if (pictures.isEmpty() || paths != eachPaths || d.monitors != monitors ||
            !(d.format == format) || !(look == preparedLook))
            return false;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (!eachStamps[i] || FileStamp::of(paths[i]) != eachStamps[i])
                return false;
        }
        return true;
    }
};

X11WallpaperSetter::X11WallpaperSetter()
    : X11WallpaperSetter(std::make_shared<X11PreparedPicture>())
{
}

X11WallpaperSetter::X11WallpaperSetter(std::shared_ptr<X11PreparedPicture> prepared)
    : ThreadedWallpaperSetter(
          // Both hold the prepared picture: the worker's thread may still run
          // after this object's own members are gone.
          [prepared](const QString &path) { return apply(path, *prepared); },
          [prepared](const QString &path) { prepare(path, *prepared); },
          [prepared](const QStringList &paths) { return applyEach(paths, *prepared); },
          [prepared](const QStringList &paths) { prepareEach(paths, *prepared); }),
      m_prepared(std::move(prepared))
{
}

void X11WallpaperSetter::setLook(const PictureLook &look)
{
    WallpaperSetter::setLook(look);
    std::lock_guard lock(m_prepared->mutex);
    m_prepared->look = look;
}

QString X11WallpaperSetter::name() const
{
    return QStringLiteral("x11");
}

WallpaperSetter::Monitors X11WallpaperSetter::monitors() const
{
    Monitors m;
    auto opened = openDisplay();
    if (auto *outcome = std::get_if<WallpaperOutcome>(&opened)) {
        m.why = outcome->why;
        return m;
    }
    const Display &d = std::get<Display>(opened);
    const QList<QRect> ordered = x11::inReadingOrder(d.monitors);
    m.perMonitor = true;
    m.count = int(ordered.size());
    m.primary = d.primary.isEmpty() ? 0 : std::max(0, int(ordered.indexOf(d.primary)));
    return m;
}

EachOutcome X11WallpaperSetter::applyEach(const QStringList &paths, X11PreparedPicture &prepared)
{
    EachOutcome each;
    auto opened = openDisplay();
    if (auto *outcome = std::get_if<WallpaperOutcome>(&opened)) {
        each.outcome = *outcome;
        return each;
    }
    Display &d = std::get<Display>(opened);
    QList<Placed> pictures;
    PictureLook look;
    {
        std::lock_guard lock(prepared.mutex);
        look = prepared.look;
        if (prepared.fitsEach(paths, d))
            pictures = std::move(prepared.pictures);
        // What was decoded ahead is of no use after this change.
        prepared.pictures.clear();
        prepared.eachPaths.clear();
    }
    if (pictures.isEmpty())
        pictures = renderEach(paths, d, look, &each.refused);
    if (pictures.isEmpty()) {
        each.outcome = WallpaperOutcome::refused(each.refused.value(0).second);
        return each;
    }
    const QString why = x11::publish(d.connection.get(), d.screen, pictures, d.format.depth);
    each.outcome = why.isEmpty() ? WallpaperOutcome::set() : WallpaperOutcome::failed(why);
    return each;
}

void X11WallpaperSetter::prepare(const QString &path, X11PreparedPicture &prepared)
{
    auto opened = openDisplay();
    auto *d = std::get_if<Display>(&opened);
    if (!d)
        return;
    PictureLook look;
    {
        std::lock_guard lock(prepared.mutex);
        if (prepared.fits(path, *d))
            return;
        look = prepared.look;
        // One picture at a time is held, never two.
        prepared.pictures.clear();
    }
    // Taken before the decode: a change during it shows as a different stamp.
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    QString why;
    QList<Placed> pictures = render(path, d->monitors, d->format, look, &why, true);
    if (pictures.isEmpty())
        return; // told when the picture is set
    std::lock_guard lock(prepared.mutex);
    prepared.preparedLook = look;
    prepared.eachPaths.clear();
    prepared.path = path;
    prepared.stamp = stamp;
    prepared.monitors = d->monitors;
    prepared.format = d->format;
    prepared.pictures = std::move(pictures);
}

WallpaperOutcome X11WallpaperSetter::apply(const QString &path, X11PreparedPicture &prepared)
{
    auto opened = openDisplay();
    if (auto *outcome = std::get_if<WallpaperOutcome>(&opened))
        return *outcome;
    Display &d = std::get<Display>(opened);
    QList<Placed> pictures;
    PictureLook look;
    {
        std::lock_guard lock(prepared.mutex);
        look = prepared.look;
        if (prepared.fits(path, d))
            pictures = std::move(prepared.pictures);
        prepared.pictures.clear();
    }
    QString why;
    if (pictures.isEmpty()) {
        pictures = render(path, d.monitors, d.format, look, &why);
        if (pictures.isEmpty())
            return WallpaperOutcome::refused(why);
    }
    why = x11::publish(d.connection.get(), d.screen, pictures, d.format.depth);
    if (!why.isEmpty())
        return WallpaperOutcome::failed(why);
    return WallpaperOutcome::set();
}

void X11WallpaperSetter::prepareEach(const QStringList &paths, X11PreparedPicture &prepared)
{
    auto opened = openDisplay();
    auto *d = std::get_if<Display>(&opened);
    if (!d)
        return;
    PictureLook look;
    {
        std::lock_guard lock(prepared.mutex);
        if (prepared.fitsEach(paths, *d))
            return;
        look = prepared.look;
        // One set of pictures at a time is held, never two.
        prepared.pictures.clear();
    }
    // Taken before the decode: a change during it shows as a different stamp.
    QList<std::optional<FileStamp>> stamps;
    for (const QString &path : paths)
        stamps.append(FileStamp::of(path));
    QList<std::pair<QString, QString>> refused;
    QList<Placed> pictures = renderEach(paths, *d, look, &refused, true);
    // A picture that cannot be decoded is told when the change comes.
    if (pictures.isEmpty() || !refused.isEmpty())
        return;
    std::lock_guard lock(prepared.mutex);
    prepared.preparedLook = look;
    prepared.path.clear();
    prepared.stamp.reset();
    prepared.eachPaths = paths;
    prepared.eachStamps = stamps;
    prepared.monitors = d->monitors;
    prepared.format = d->format;
    prepared.pictures = std::move(pictures);
}

} // namespace vellicor::platform
