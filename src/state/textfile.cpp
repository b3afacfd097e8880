#include "textfile.h"

#include "posixfile.h"

#include <QFile>
#include <QStringDecoder>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

namespace vellicor::textfile {

QStringList splitLines(const QString &text)
{
    // CR LF, LF alone and CR alone all end a line: files edited by hand come
    // with any of them.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString decodeText(const QByteArray &bytes)
{
    // Editors on other systems save with a byte-order mark, some in UTF-16.
    if (bytes.startsWith("\xff\xfe"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xfe\xff"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
    if (bytes.startsWith("\xef\xbb\xbf"))
        return QString::fromUtf8(bytes.mid(3));
    return QString::fromUtf8(bytes);
}

std::optional<QStringList> readLines(const QString &path, qint64 maxBytes)
{
    const auto bytes = posixfile::readFile(QFile::encodeName(path), maxBytes);
    if (!bytes)
        return std::nullopt;
    return splitLines(decodeText(*bytes));
}

std::optional<QList<RawLine>> readRawLines(const QString &path, qint64 maxBytes)
{
    const auto bytes = posixfile::readFile(QFile::encodeName(path), maxBytes);
    if (!bytes)
        return std::nullopt;
    QList<RawLine> lines;
    if (bytes->startsWith("\xff\xfe") || bytes->startsWith("\xfe\xff")) {
        for (const QString &text : splitLines(decodeText(*bytes)))
            lines.append({text.toUtf8(), text, true});
        return lines;
    }
    const qsizetype n = bytes->size();
    qsizetype start = bytes->startsWith("\xef\xbb\xbf") ? 3 : 0;
    // Line ends are single bytes in UTF-8 and in the 8-bit sets a hand-edited
    // file may be in, so the bytes are split as the text is.
    for (qsizetype i = start; i <= n; ++i) {
        const bool end = i == n;
        if (!end && bytes->at(i) != '\n' && bytes->at(i) != '\r')
            continue;
        if (end && i == start)
            break;
        RawLine line;
        line.bytes = bytes->mid(start, i - start);
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        line.text = utf8.decode(line.bytes);
        line.exact = !utf8.hasError();
        lines.append(line);
        if (!end && bytes->at(i) == '\r' && i + 1 < n && bytes->at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

static std::optional<QByteArray> encode(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines) {
        if (holdsLineBreak(line))
            return std::nullopt;
        out += line.toUtf8();
        out += "\r\n";
    }
    return out;
}

static std::atomic<int> forcedWriteError{0};

void failWritesForTests(int error) { forcedWriteError.store(error); }

static bool report(int result, int *error)
{
    if (error)
        *error = result;
    return result == 0;
}

bool writeLines(const QString &path, const QStringList &lines, int *error)
{
    if (const int forced = forcedWriteError.load())
        return report(forced, error);
    const std::optional<QByteArray> bytes = encode(lines);
    if (!bytes)
        return report(LineBreakInLine, error);
    return report(posixfile::replaceFile(QFile::encodeName(path), *bytes), error);
}

bool writeRawLines(const QString &path, const QList<QByteArray> &lines, int *error)
{
    if (const int forced = forcedWriteError.load())
        return report(forced, error);
    QByteArray bytes;
    for (const QByteArray &line : lines) {
        if (line.contains('\n') || line.contains('\r'))
            return report(LineBreakInLine, error);
        bytes += line + "\r\n";
    }
    return report(posixfile::replaceFile(QFile::encodeName(path), bytes), error);
}

bool rewriteLines(const QString &path, const QStringList &lines, int *error, qint64 maxBytes)
{
    const QList<RawLine> held = readRawLines(path, maxBytes).value_or(QList<RawLine>());
    QList<QByteArray> bytes;
    bytes.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (holdsLineBreak(lines.at(i)))
            return report(LineBreakInLine, error);
        bytes.append(i < held.size() && held.at(i).text == lines.at(i) ? held.at(i).bytes
                                                                       : lines.at(i).toUtf8());
    }
    return writeRawLines(path, bytes, error);
}

bool appendLines(const QString &path, const QStringList &lines, int *error)
{
    if (const int forced = forcedWriteError.load())
        return report(forced, error);
    const std::optional<QByteArray> bytes = encode(lines);
    if (!bytes)
        return report(LineBreakInLine, error);
    return report(posixfile::appendToFile(QFile::encodeName(path), *bytes), error);
}

bool holdsLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

QString lineBreakRefusal(const QString &name, const QString &fileName)
{
    QString shown = name;
    shown.replace(u'\r', u'\u240D').replace(u'\n', u'\u240A');
    return QStringLiteral("The name %1 holds a line break, which %2 cannot store: it keeps one "
                          "name per line. Nothing was written; %2 is as it was.")
        .arg(shown, fileName);
}

QString failureText(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("The disk is full");
    if (error == posixfile::NotRegularFile)
        return QStringLiteral("It is not a regular file but a symbolic link or a special file, "
                              "which Vellicor leaves alone");
    if (error == posixfile::TooLarge)
        return QStringLiteral("It is too large");
    if (error == LineBreakInLine)
        return QStringLiteral("A name holds a line break, which a file of one name per line "
                              "cannot store");
    char buffer[256];
    // The GNU strerror_r, which may answer with a text of its own instead of the buffer.
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

double numericValue(const QString &line)
{
    // Blanks are dropped wherever they stand, as the files are edited by hand.
    QString s;
    s.reserve(line.size());
    for (QChar c : line) {
        if (c != u' ' && c != u'\t')
            s.append(c);
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    double value = 0;
    bool digits = false;
    while (i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9') {
        value = value * 10 + (s.at(i).unicode() - u'0');
        digits = true;
        ++i;
    }
    if (i < s.size() && s.at(i) == u'.') {
        ++i;
        double scale = 0.1;
        while (i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9') {
            value += (s.at(i).unicode() - u'0') * scale;
            scale /= 10;
            digits = true;
            ++i;
        }
    }
    if (!digits)
        return 0;
    return negative ? -value : value;
}

int clampToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // Both limits are exact doubles; between them the cast cuts toward zero
    // to a value int can hold.
    if (value >= -double(INT_MIN))
        return INT_MAX;
    if (value <= double(INT_MIN) - 1.0)
        return INT_MIN;
    return int(value);
}

QString computedNumber(qint64 value)
{
    return u' ' + QString::number(value) + u' ';
}

double roundHalfEven(double value)
{
    return std::nearbyint(value); // the default rounding mode is to nearest, ties to even
}

} // namespace vellicor::textfile
