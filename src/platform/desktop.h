#pragma once

#include <QString>

class QUrl;
class QWindow;

namespace vellicor::platform {

// Desktop operations that are started and not waited for. Paths and
// addresses travel whole: they are never split or given to a shell.
class Desktop {
public:
    virtual ~Desktop() = default;
    // A web page in the default browser. Each open returns false when no
    // program to open it with could be started (no xdg-open installed), true
    // once it has been handed on.
    virtual bool openUrl(const QUrl &url) = 0;
    // A file in its associated program, or a folder in the file manager.
    virtual bool openPath(const QString &path) = 0;
    // A plain-text file in the desktop's text editor.
    virtual bool openTextFile(const QString &path) = 0;
    // Minimises every top-level window of the desktop.
    virtual void minimizeAllWindows() = 0;
    // Replaces the clipboard's content with the text.
    virtual void setClipboardText(const QString &text) = 0;
    // A hidden window that was minimised when it was hidden comes back in the
    // normal state the next time it is shown.
    virtual void forgetMinimisedStart(QWindow *window) = 0;
    // A window just shown, raised and activated comes to the user where the
    // desktop would leave it elsewhere: on Sway, which lets no Wayland
    // program raise itself, onto the workspace the user looks at, focused.
    // Returns at once; nothing by default.
    virtual void bringToUser([[maybe_unused]] QWindow *window) {}
};

class QtDesktop final : public Desktop {
public:
    bool openUrl(const QUrl &url) override;
    bool openPath(const QString &path) override;
    bool openTextFile(const QString &path) override;
    void minimizeAllWindows() override;
    void setClipboardText(const QString &text) override;
    void forgetMinimisedStart(QWindow *window) override;
    void bringToUser(QWindow *window) override;
};

} // namespace vellicor::platform
