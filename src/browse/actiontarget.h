#pragma once

#include <QString>
#include <sys/types.h>

namespace vellicor::browse {

// The picture a file action asks about, held as the list showed it when the
// action began: its folder, its name and which file that was (device and
// inode). Whatever changes meanwhile (the folder list moved on, the file
// replaced under the same name), the action acts on this file or not at all.
class ActionTarget {
public:
    // Looks at the file now.
    ActionTarget(const QString &folder, const QString &name);

    QString folder() const { return m_folder; }
    QString name() const { return m_name; }
    // Folder, "/", name.
    QString path() const;

    enum class Now { Same, Replaced, Gone };
    // What the path holds now: the file bound, another one (also when there
    // was none at first), or nothing that can be looked at (*error then
    // receives the errno value). A symbolic link is the link itself, as the
    // rename and the delete treat it.
    Now now(int *error) const;

private:
    QString m_folder;
    QString m_name;
    bool m_known = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace vellicor::browse
