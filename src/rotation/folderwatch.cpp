/*
 * Polls a folder on a timer and, when /proc/self/mountinfo can be opened, also at each change of
 * the mount table, until the folder exists as a directory and the optional test accepts it. It
 * then stops itself and emits returned with the folder. watch first undoes any earlier watch. stop
 * releases the timer, the notifier and the descriptor, so calling it again does nothing more.
 */
#include "folderwatch.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

namespace vellicor::rotation {

FolderWatch::FolderWatch(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &FolderWatch::look);
}

FolderWatch::~FolderWatch() { stop(); }

void FolderWatch::watch(const QString &folder, int intervalMs,
                        std::function<bool(const QString &)> isBack)
{
    stop();
    m_folder = folder;
    m_isBack = std::move(isBack);
    m_timer->start(intervalMs);
    // The kernel marks the mount table with an exceptional condition
    // whenever something is mounted or unmounted.
    m_mountsFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_mountsFd >= 0) {
        m_mounts = new QSocketNotifier(m_mountsFd, QSocketNotifier::Exception, this);
        connect(m_mounts, &QSocketNotifier::activated, this, [this] {
            // Reading to the end clears the condition until the next change.
            char buffer[4096];
            ::lseek(m_mountsFd, 0, SEEK_SET);
            while (::read(m_mountsFd, buffer, sizeof buffer) > 0) {
            }
            look();
        });
    }
}

void FolderWatch::stop()
{
    m_timer->stop();
    delete m_mounts;
    m_mounts = nullptr;
    if (m_mountsFd >= 0)
        ::close(m_mountsFd);
    m_mountsFd = -1;
    m_folder.clear();
}

void FolderWatch::look()
{
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir() || (m_isBack && !m_isBack(m_folder)))
        return;
    // Copied before stop, which clears m_folder, so the signal still carries the path.
    const QString folder = m_folder;
    stop();
    emit returned(folder);
}

} // namespace vellicor::rotation
