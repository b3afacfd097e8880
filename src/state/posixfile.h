#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

// The system calls under the text files, on native (encoded) paths. Every
// function that can fail returns 0, the errno value of the first failure or
// one of the two codes below.
namespace vellicor::posixfile {

// Stands between a file's name and the random tail of its temporary files, so
// a temporary file left by a killed write is recognisable: ".order.txt.vellicor-Ab3xY9".
inline constexpr char TempMarker[] = ".vellicor-";

// Failures that have no errno value of their own (textfile::failureText
// words them).
inline constexpr int NotRegularFile = -1; // a link, folder, FIFO or device has the name
inline constexpr int TooLarge = -2;       // more bytes than the caller takes

// Only regular files are written: a symbolic link (even to a regular file), a
// folder, a FIFO or a device at the name is refused with NotRegularFile and
// left as it is, and so is whatever it leads to.

// Replaces the file with bytes: a temporary file in the same folder (the old
// file's permissions, or 0666 less the umask) is written, synced, closed and
// renamed over it, and the folder synced. On any failure the temporary file is
// removed and the old file is left as it was. After a success, temporary files
// of the same file left by killed writes are removed.
int replaceFile(const QByteArray &path, const QByteArray &bytes);

// Writes the new content of a file, from the old: reads size bytes of the
// old file through `from` (pread; the offset is not to be relied on) and
// writes to `to`; returns 0 or what went wrong, which abandons the rewrite.
using Transform = std::function<int(int from, qint64 size, int to)>;

// Replaces a file, as replaceFile does, with what transform makes of it, and
// may run on any thread. ENOENT when there is no file, TooLarge when it holds
// more than maxBytes (it is then not opened). When an append (appendToFile,
// from any thread of the process) lands meanwhile, the work is done again
// from the grown file, so no entry is lost.
int rewriteFile(const QByteArray &path, qint64 maxBytes, const Transform &transform);

// Appends bytes, creating the file when missing. A failed append is cut off
// again, so the file keeps no half line.
int appendToFile(const QByteArray &path, const QByteArray &bytes);

// The content of a regular file of at most maxBytes bytes; nullopt for
// anything else (missing, unreadable, bigger, a folder, a FIFO, a device).
// Neither a FIFO nor a device is ever opened, and at most maxBytes + 1 bytes
// are read, so a file growing meanwhile cannot hold the caller up.
std::optional<QByteArray> readFile(const QByteArray &path, qint64 maxBytes);

// Renames a file without ever replacing another: EEXIST when the new name is
// taken. Where the file system cannot rename that way, a hard link and an
// unlink of the old name do the same.
int renameNoReplace(const QByteArray &from, const QByteArray &to);

// Removes a file for good (no wastebasket).
int removeFile(const QByteArray &path);

} // namespace vellicor::posixfile
