#include "endchecks.h"

#include "pictures/picturedata.h"

#include <QFile>
#include <QHash>
#include <QThreadPool>

#include <mutex>
#include <sys/stat.h>

namespace vellicor::rotation {

namespace {

// Which content of the file a verdict is for.
struct Stamp {
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds
    bool operator==(const Stamp &) const = default;
};

std::optional<Stamp> stampOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Stamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Verdicts kept before the oldest are dropped: a folder's worth of large
// pictures that lack their ends.
constexpr qsizetype MostKept = 256;

} // namespace

struct EndChecks::Shared {
    struct Entry {
        Stamp stamp;
        std::optional<bool> endsEarly; // none while the look is under way
    };
    std::mutex mutex;
    QHash<QString, Entry> entries;
};

EndChecks::EndChecks() : m_shared(std::make_shared<Shared>()) {}

EndChecks::~EndChecks() = default;

std::optional<bool> EndChecks::endsEarly(const QString &path)
{
    const std::optional<Stamp> stamp = stampOf(path);
    if (!stamp)
        return false; // gone: the decoder tells
    {
        std::lock_guard lock(m_shared->mutex);
        const auto found = m_shared->entries.constFind(path);
        if (found != m_shared->entries.cend() && found->stamp == *stamp)
            return found->endsEarly;
        if (m_shared->entries.size() >= MostKept)
            m_shared->entries.clear();
        m_shared->entries.insert(path, {*stamp, std::nullopt});
    }
    QThreadPool::globalInstance()->start([shared = m_shared, path, stamp = *stamp] {
        const bool cut = browse::dataEndsEarly(path);
        std::lock_guard lock(shared->mutex);
        const auto found = shared->entries.find(path);
        if (found != shared->entries.end() && found->stamp == stamp)
            found->endsEarly = cut;
    });
    return std::nullopt;
}

} // namespace vellicor::rotation
