#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Plain-text data files: lines are written ended by CR LF and read ended by
// CR LF, LF or CR, in UTF-8 or, with a byte-order mark, UTF-16. Whole-file
// writes are atomic (temporary file and rename). Only regular files are
// written, never through a symbolic link (see posixfile).
namespace vellicor::textfile {

// The most a fixed settings file may hold; a bigger one reads as damaged.
inline constexpr qint64 SettingsMaxBytes = 64 * 1024;
// The most the exclude list may hold.
inline constexpr qint64 ExcludeListMaxBytes = 4 * 1024 * 1024;

// The lines of the file, without terminators; nullopt when it cannot be read,
// is not a regular file or holds more than maxBytes bytes (it is then not
// read at all). A terminator at the very end does not start another line, so
// an empty file has no lines and a file holding only CR LF has one empty line.
std::optional<QStringList> readLines(const QString &path, qint64 maxBytes = SettingsMaxBytes);

// Splits text into lines by the rule of readLines: CR LF, LF or CR ends a line.
QStringList splitLines(const QString &text);

// The text of a file's bytes: UTF-8, or UTF-16 when a byte-order mark says
// so; a UTF-8 byte-order mark is dropped.
QString decodeText(const QByteArray &bytes);

// The lines of a file as their bytes, terminators dropped by the rule of
// readLines, each with its text; a UTF-8 byte-order mark is not part of the
// first. A file in UTF-16 gives its lines in UTF-8.
struct RawLine {
    QByteArray bytes;
    QString text;
    bool exact = true; // text turns back into bytes: they were valid UTF-8
};
std::optional<QList<RawLine>> readRawLines(const QString &path, qint64 maxBytes);

// Replaces the whole file with the lines, each ended by CR LF. Either the old
// content or the new one survives a crash, a full disk or any other failure.
// Returns false when it failed; error, when given, receives the errno value
// (0 on success).
// A line holding a line break is never written: the file is left alone and
// the error is LineBreakInLine.
bool writeLines(const QString &path, const QStringList &lines, int *error = nullptr);

// The same with lines given as their bytes, written as they are.
bool writeRawLines(const QString &path, const QList<QByteArray> &lines, int *error = nullptr);

// Replaces the whole file with the lines as writeLines does, except that a
// line whose text is the text the file holds at that place keeps the bytes
// it has there: a hand-written line in another encoding (a Latin-1 folder
// name) is not turned into the replacement characters it reads as.
bool rewriteLines(const QString &path, const QStringList &lines, int *error = nullptr,
                  qint64 maxBytes = SettingsMaxBytes);

// The error of a write refused for a line holding a line break.
inline constexpr int LineBreakInLine = -100;

// Appends the lines, each ended by CR LF, creating the file when missing. A
// failed append leaves no half line where it can be cut off again. Reports as
// writeLines does.
bool appendLines(const QString &path, const QStringList &lines, int *error = nullptr);

// True when text holds a carriage return or a line feed: such a name or path
// would become two lines of a line-based file, so it is never written to one.
bool holdsLineBreak(const QString &text);

// The box text refusing to write such a name into a line-based file: what
// was refused, which file, and that the file was left as it was.
QString lineBreakRefusal(const QString &name, const QString &fileName);

// A failure of writeLines or appendLines in words for the user: "The disk is
// full" for a full disk or an exhausted quota, "It is not a regular file ..."
// for a link or a special file, the system's text otherwise.
QString failureText(int error);

// For tests of the whole program: while error is not 0, every writeLines and
// appendLines of the process fails with that errno value before touching the
// disk. failWritesForTests(ENOSPC) plays a full disk; failWritesForTests(0)
// ends it. Safe to call from any thread.
void failWritesForTests(int error);

// The value of a numeric line: its leading decimal number, with blanks
// ignored wherever they stand, 0 when the line does not start with one.
// " 12 " gives 12, "-3" gives -3, "2.5x" gives 2.5, "abc" gives 0. Too many
// digits give an infinity, never undefined behaviour.
double numericValue(const QString &line);

// The value as an int, cut toward zero like a cast but defined for every
// double: NaN gives 0, anything beyond int's range INT_MIN or INT_MAX.
int clampToInt(double value);

// A number the program computed, as written to a data file: " 12 ".
QString computedNumber(qint64 value);

// Rounds to the nearest integer, an exact half to the even neighbour.
double roundHalfEven(double value);

} // namespace vellicor::textfile
