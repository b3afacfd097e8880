#include "desktop.h"

#include "desktops/swayipc.h"
#include "swaywindows.h"
#include "x11windows.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <unistd.h>

namespace vellicor::platform {

namespace {

// Qt hands an address to xdg-open (without it, to a desktop's own opener or
// a browser found on PATH) and says whether that could be started. On Wayland
// newer Qt versions answer true before trying, so there xdg-open is looked for
// first; a sandbox opens through the desktop portal instead.
bool open(const QUrl &url)
{
    const bool sandboxed = QFileInfo::exists(QStringLiteral("/.flatpak-info")) ||
                           qEnvironmentVariableIsSet("SNAP");
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && !sandboxed &&
        QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace

bool QtDesktop::openUrl(const QUrl &url) { return open(url); }

bool QtDesktop::openPath(const QString &path) { return open(QUrl::fromLocalFile(path)); }

bool QtDesktop::openTextFile(const QString &path)
{
    // The desktop's handler for text files is its text editor.
    return open(QUrl::fromLocalFile(path));
}

void QtDesktop::minimizeAllWindows()
{
    // Other programs' windows only where the program's own are X11 windows
    // too: a Wayland client reaches no other client's window, and under
    // Wayland an X11 display is Xwayland's, whose list holds only the X11
    // programs.
    if (QGuiApplication::platformName() == u"xcb" && iconifyAllX11Windows())
        return;
    // The program's own windows, through the widget: it takes the minimised
    // state at once, so the main window goes into the tray as when it is
    // minimised by hand. A Wayland compositor is only asked; Sway, which has
    // no minimised windows, leaves the others where they are.
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (widget->isVisible() && !(widget->windowType() == Qt::Popup ||
                                     widget->windowType() == Qt::ToolTip))
            widget->setWindowState(widget->windowState() | Qt::WindowMinimized);
    }
}

void QtDesktop::forgetMinimisedStart(QWindow *window)
{
    if (QGuiApplication::platformName() == u"xcb")
        clearX11StartIconic(window);
}

namespace {
Q_LOGGING_CATEGORY(lcWindows, "vellicor.windows")
}

void QtDesktop::bringToUser(QWindow *window)
{
    if (!window || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    const QString socket = sway::socketPath();
    if (socket.isEmpty())
        return;
    // Sway knows the window once it has mapped it, which takes the event
    // loop: it is looked for now and then, for a while, without blocking.
    constexpr int LookMs = 50;
    constexpr int PatienceMs = 5000;
    auto *timer = new QTimer(window);
    timer->setSingleShot(true);
    const auto deadline = std::make_shared<QDeadlineTimer>(PatienceMs);
    QObject::connect(timer, &QTimer::timeout, window, [timer, deadline, socket,
                                                      window = QPointer<QWindow>(window)] {
        const qint64 id =
            window ? sway::windowOf(socket, qint64(::getpid()), window->title()) : 0;
        if (id != 0 && sway::bringToUser(socket, id))
            qCInfo(lcWindows, "the window \"%s\" is brought to the user", qUtf8Printable(window->title()));
        if (id != 0 || !window || deadline->hasExpired())
            timer->deleteLater();
        else
            timer->start(LookMs);
    });
    timer->start(0);
}

void QtDesktop::setClipboardText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace vellicor::platform
