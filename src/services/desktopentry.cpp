#include "desktopentry.h"

namespace vellicor::services {

namespace {

// The characters that make a desktop entry's argument need quotes. '=' is
// not among them, but a program path must not show one outside quotes.
constexpr QStringView Reserved = u" \t\n\"'\\><~|&;$*?#()`=";

QString quotedArgument(const QString &argument)
{
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument)
        needsQuotes = needsQuotes || Reserved.contains(c);
    QString out;
    if (needsQuotes)
        out += u'"';
    for (QChar c : argument) {
        if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\';
        // A lone '%' would start a field code.
        if (c == u'%')
            out += u'%';
        out += c;
    }
    if (needsQuotes)
        out += u'"';
    return out;
}

} // namespace

bool fitsDesktopEntry(const QString &programPath)
{
    for (QChar c : programPath) {
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f;
        if (control && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    }
    // Such a path is started through env (below), which would take it for
    // a variable to set.
    if (programPath.contains(u'%') && programPath.contains(u'='))
        return false;
    return !programPath.isEmpty();
}

QString desktopStringValue(const QString &text)
{
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    // A leading blank would be taken for the blank after the '='.
    if (out.startsWith(u' '))
        out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

QString desktopExecValue(const QString &programPath)
{
    // GLib refuses an entry whose first word, read before "%%" is turned
    // back into "%", names no program, so a path holding '%' is handed to
    // env, which GLib finds in PATH, as an argument.
    const QString command = programPath.contains(u'%') ? QStringLiteral("env ") : QString();
    return desktopStringValue(command + quotedArgument(programPath));
}

QByteArray autostartEntry(const QString &programPath)
{
    // The icon by the name it is installed under, as the menu entry has it.
    const QString entry =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Vellicor\n"
                       "Comment=Changes the desktop wallpaper on a timer\n"
                       "Icon=net.vellicor.Vellicor\n"
                       "TryExec=%1\n"
                       "Exec=%2\n"
                       "Terminal=false\n"
                       "X-GNOME-Autostart-enabled=true\n")
            .arg(desktopStringValue(programPath), desktopExecValue(programPath));
    return entry.toUtf8();
}

} // namespace vellicor::services
