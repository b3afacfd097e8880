#include "desktop.h"

#include "x11windows.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QUrl>
#include <QWindow>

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
    if (iconifyAllX11Windows())
        return;
    // No window manager list to go by (Wayland): the program's own windows.
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window->isVisible())
            window->showMinimized();
    }
}

void QtDesktop::forgetMinimisedStart(QWindow *window) { clearX11StartIconic(window); }

void QtDesktop::setClipboardText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace vellicor::platform
