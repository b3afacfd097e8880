/*
 * Binds a folder and name to the file found there at construction, by device and inode from lstat,
 * and later compares a fresh lstat of the same path with that identity.
 */
#include "actiontarget.h"

#include "folderlisting.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace vellicor::browse {

ActionTarget::ActionTarget(const QString &folder, const QString &name)
    : m_folder(folder), m_name(name)
{
    struct stat st {};
    // When lstat fails here m_known stays false, so any file found later counts as Replaced.
    if (::lstat(QFile::encodeName(path()).constData(), &st) == 0) {
        m_known = true;
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
}

QString ActionTarget::path() const { return joinPath(m_folder, m_name); }

ActionTarget::Now ActionTarget::now(int *error) const
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path()).constData(), &st) != 0) {
        *error = errno;
        return Now::Gone;
    }
    *error = 0;
    if (!m_known || st.st_dev != m_device || st.st_ino != m_inode)
        return Now::Replaced;
    return Now::Same;
}

} // namespace vellicor::browse
