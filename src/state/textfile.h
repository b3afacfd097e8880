#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Plain-text data files: lines are written ended by CR LF and read ended by
// LF or CR LF. Whole-file writes are atomic (temporary file and rename).
namespace vellicor::textfile {

// The lines of the file, without terminators; nullopt when it cannot be read.
// A terminator at the very end does not start another line, so an empty file
// has no lines and a file holding only CR LF has one empty line.
std::optional<QStringList> readLines(const QString &path);

// Splits text into lines by the rule of readLines.
QStringList splitLines(const QString &text);

// Replaces the whole file with the lines, each ended by CR LF. Either the old
// content or the new one survives a crash. Returns false when it failed.
bool writeLines(const QString &path, const QStringList &lines);

// Appends the lines, each ended by CR LF, creating the file when missing.
bool appendLines(const QString &path, const QStringList &lines);

// The value of a numeric line: its leading decimal number, with blanks
// ignored wherever they stand, 0 when the line does not start with one.
// " 12 " gives 12, "-3" gives -3, "2.5x" gives 2.5, "abc" gives 0.
double numericValue(const QString &line);

// A number the program computed, as written to a data file: " 12 ".
QString computedNumber(qint64 value);

// Rounds to the nearest integer, an exact half to the even neighbour.
double roundHalfEven(double value);

} // namespace vellicor::textfile
