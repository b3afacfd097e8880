#pragma once

#include <QByteArray>

// Viewing a history log turns its lines round, newest first. The work is on
// the file's bytes: whatever encoding the lines are in, they come back as
// they were.
namespace vellicor::browse {

// The block read from the file at a time; a line longer than that is read in
// growing blocks until its start is found.
inline constexpr qsizetype ReversalBlock = 1 << 20;

// Writes the lines of the first size bytes of from (read with pread) to to,
// last line first. A line ends with CR LF, LF or CR and keeps its own ending;
// a last line without one is given CR LF. Lines with nothing before their
// ending are dropped. Memory stays near two blocks plus the longest line.
// Returns 0 or the errno value of the failure.
int reverseLines(int from, qint64 size, int to, qsizetype blockSize = ReversalBlock);

// Reverses the log in place, as posixfile::rewriteFile does its work (any
// thread, atomic, appends meanwhile kept). ENOENT when it is missing,
// ENODATA when it is empty (neither touches anything), posixfile::TooLarge
// above maxBytes, posixfile::NotRegularFile for a link or a special file.
int reverseLog(const QByteArray &path, qint64 maxBytes);

} // namespace vellicor::browse
