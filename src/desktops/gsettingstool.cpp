#include "gsettingstool.h"

#include "toolrun.h"

#include <QColor>
#include <QHash>
#include <QStringList>

namespace vellicor::platform {

namespace {

QString gsettings() { return QStringLiteral("gsettings"); }

// Asked only after a write failed. The list of schemas rather than the
// error text, which gsettings words in the user's language.
bool schemaInstalled(const QString &schema)
{
    const ToolResult listed = runTool(gsettings(), {QStringLiteral("list-schemas")});
    return listed.ok && QString::fromUtf8(listed.output).split(u'\n').contains(schema);
}

bool keyInSchema(const QString &schema, const QString &key)
{
    const ToolResult listed = runTool(gsettings(), {QStringLiteral("list-keys"), schema});
    return listed.ok && QString::fromUtf8(listed.output).split(u'\n').contains(key);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// What the schema's keys hold now, as gsettings prints them, by key; all in
// one run. Empty when they cannot be read. Texts are printed escaped, each
// key on a line of its own.
QHash<QString, QString> printedKeys(const QString &schema)
{
    QHash<QString, QString> keys;
    const ToolResult listed = runTool(gsettings(), {QStringLiteral("list-recursively"), schema});
    if (!listed.ok)
        return keys;
    for (const QString &line : QString::fromUtf8(listed.output).split(u'\n')) {
        const qsizetype afterSchema = line.indexOf(u' ');
        const qsizetype afterKey = line.indexOf(u' ', afterSchema + 1);
        if (afterSchema > 0 && afterKey > afterSchema + 1 && line.left(afterSchema) == schema)
            keys.insert(line.sliced(afterSchema + 1, afterKey - afterSchema - 1),
                        line.sliced(afterKey + 1));
    }
    return keys;
}

// The user's own style "none" showed no picture; the style chosen in
// Vellicor took its place.
QString noPictureNote(const QString &desktop, const QString &style)
{
    return coverStyleNote(desktop, QStringLiteral("none"), style);
}

} // namespace

WallpaperOutcome setGsettingsString(const GsettingsKey &key, const QString &text)
{
    const auto failed = [&key](const QString &why) {
        return WallpaperOutcome::failed(
            QStringLiteral("The wallpaper could not be set on %1: %2")
                .arg(QLatin1String(describe(key.desktop).desktop), why));
    };
    if (!toolInPath(gsettings())) {
        return failed(QStringLiteral(
            "the gsettings tool is not installed. Install the libglib2.0-bin package."));
    }
    const QString schema = QLatin1String(key.schema);
    const QString name = QLatin1String(key.key);
    const ToolResult written =
        runTool(gsettings(), {QStringLiteral("set"), schema, name, gvariantStringLiteral(text)});
    if (!written.ok) {
        if (key.newer && schemaInstalled(schema) && !keyInSchema(schema, name))
            return WallpaperOutcome::set();
        if (!schemaInstalled(schema)) {
            return failed(
                QStringLiteral("its settings schema %1 is not installed. Install the %2 package.")
                    .arg(schema, QLatin1String(key.schemaPackage)));
        }
        return failed(QStringLiteral("gsettings could not change %1 %2: %3")
                          .arg(schema, name, written.error));
    }

    const ToolResult read = runTool(gsettings(), {QStringLiteral("get"), schema, name});
    if (!read.ok) {
        return failed(QStringLiteral("gsettings could not read %1 %2 back: %3")
                          .arg(schema, name, read.error));
    }
    const QString printed = QString::fromUtf8(read.output).trimmed();
    if (parseGvariantString(printed) != text) {
        // GLib falls back to settings kept in memory only when the dconf
        // service is missing: each gsettings run then starts afresh.
        return failed(
            QStringLiteral("the setting %1 %2 did not keep what Vellicor wrote (it holds %3). "
                           "Are the settings saved? Install the "
                           "dconf-gsettings-backend package.")
                .arg(schema, name, printed));
    }
    return WallpaperOutcome::set();
}

QString gsettingsPictureOption(PictureStyle style)
{
    switch (style) {
    case PictureStyle::Fill:
        return QStringLiteral("zoom");
    case PictureStyle::Fit:
        return QStringLiteral("scaled");
    case PictureStyle::Stretch:
        return QStringLiteral("stretched");
    case PictureStyle::Center:
        return QStringLiteral("centered");
    case PictureStyle::Tile:
        return QStringLiteral("wallpaper");
    case PictureStyle::Span:
        return QStringLiteral("spanned");
    }
    return QStringLiteral("zoom");
}

WallpaperOutcome setGsettingsLook(WallpaperOutcome outcome, WallpaperBackend desktop,
                                  const char *schema, const char *schemaPackage,
                                  const PictureLook &look)
{
    if (outcome.kind != WallpaperOutcome::Kind::Set)
        return outcome;
    const QString style = gsettingsPictureOption(look.style);
    const struct {
        const char *key;
        QString value;
    } keys[] = {
        {"picture-options", style},
        {"color-shading-type", QStringLiteral("solid")},
        {"primary-color", QColor(look.background).name(QColor::HexRgb)},
    };
    const QHash<QString, QString> held = printedKeys(QLatin1String(schema));
    for (const auto &k : keys) {
        const std::optional<QString> before = parseGvariantString(held.value(QLatin1String(k.key)));
        if (before == k.value)
            continue;
        const WallpaperOutcome written =
            setGsettingsString({desktop, schema, k.key, schemaPackage}, k.value);
        if (written.kind != WallpaperOutcome::Kind::Set)
            return written;
        if (before == u"none")
            outcome.note = noPictureNote(QLatin1String(describe(desktop).desktop), style);
    }
    return outcome;
}

QString gvariantStringLiteral(const QString &text)
{
    QString literal(u'\'');
    for (const char32_t c : text.toUcs4()) {
        if (c == u'\'' || c == u'\\') {
            literal += u'\\';
            literal += QChar(char16_t(c));
        } else if (c >= 0x20 && c < 0x7f) {
            literal += QChar(char16_t(c));
        } else if (c < 0x10000) {
            literal += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        } else {
            literal += QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
        }
    }
    literal += u'\'';
    return literal;
}

std::optional<QString> parseGvariantString(QStringView printed)
{
    printed = printed.trimmed();
    if (printed.size() < 2)
        return std::nullopt;
    // GLib quotes with ' unless the text holds one, then with ".
    const QChar quote = printed.front();
    if ((quote != u'\'' && quote != u'"') || printed.back() != quote)
        return std::nullopt;
    const QStringView body = printed.sliced(1, printed.size() - 2);

    QString text;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == quote)
            return std::nullopt; // more than one string
        if (c != u'\\') {
            text += c;
            continue;
        }
        if (++i == body.size())
            return std::nullopt;
        const QChar escaped = body[i];
        switch (escaped.unicode()) {
        case u'a': text += u'\a'; break;
        case u'b': text += u'\b'; break;
        case u'f': text += u'\f'; break;
        case u'n': text += u'\n'; break;
        case u'r': text += u'\r'; break;
        case u't': text += u'\t'; break;
        case u'v': text += u'\v'; break;
        case u'u':
        case u'U': {
            // Characters that are not printable: four or eight hex digits.
            const qsizetype digits = escaped == u'u' ? 4 : 8;
            if (body.size() - i - 1 < digits)
                return std::nullopt;
            char32_t code = 0;
            for (qsizetype d = 1; d <= digits; ++d) {
                const int value = hexDigit(body[i + d]);
                if (value < 0)
                    return std::nullopt;
                code = code * 16 + char32_t(value);
            }
            if (code > 0x10ffff || (code >= 0xd800 && code < 0xe000))
                return std::nullopt;
            text += QString::fromUcs4(&code, 1);
            i += digits;
            break;
        }
        default: // the quote, the backslash
            text += escaped;
        }
    }
    return text;
}

} // namespace vellicor::platform
