#pragma once

#include "state/textfile.h"

#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace vellicor::rotation {

// The exclude list, one file name per line. It is read again only when the
// file changed (size, time or identity), so a long list costs nothing on the
// ticks in between, and only up to a bound, so a huge file cannot exhaust
// memory.
class ExcludeList {
public:
    enum class Status {
        Read,       // as read, or unchanged since the last read
        Created,    // it was missing and has been created holding one empty line
        Unreadable, // it exists but cannot be read: nothing is excluded
        Dangling,   // a symbolic link to nothing: nothing is excluded, the link stays
        Cut,        // longer than the bound: the lines before it are used
    };

    static constexpr qint64 MaxBytes = textfile::ExcludeListMaxBytes;

    // Brings the lines up to date with the file at path and says how.
    Status refresh(const QString &path);
    // The non-empty lines.
    const QStringList &lines() const { return m_lines; }
    // Grows whenever the lines change.
    quint64 generation() const { return m_generation; }

private:
    void take(QStringList lines);

    QStringList m_lines;
    quint64 m_generation = 0;
    bool m_known = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_size = 0;
    qint64 m_mtimeNs = 0;
};

} // namespace vellicor::rotation
