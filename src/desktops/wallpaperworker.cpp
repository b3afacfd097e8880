/*
 * Applies wallpaper pictures on one worker thread that starts on first use, keeping only the
 * newest waiting request and the newest waiting preparation. LatestPictureWorker hands them from
 * the caller's thread to run() through m_mutex and m_changed, and a request always goes ahead of a
 * preparation. ThreadedWallpaperSetter wraps a backend's apply functions as the worker's jobs. It
 * turns each outcome into calls to the refusal, status and note handlers under m_handlerMutex. The
 * look set last is kept in m_look for the worker thread to read at each call.
 */
#include "wallpaperworker.h"

#include "pictures/decodestop.h"

#include <QThread>

Q_LOGGING_CATEGORY(lcWallpaper, "vellicor.wallpaper")

namespace vellicor::platform {

LatestPictureWorker::LatestPictureWorker(Job job, Prepare prepare, JobEach jobEach,
                                         PrepareEach prepareEach)
    : m_job(std::move(job)), m_prepare(std::move(prepare)), m_jobEach(std::move(jobEach)),
      m_prepareEach(std::move(prepareEach))
{
}

LatestPictureWorker::~LatestPictureWorker()
{
    {
        std::lock_guard lock(m_mutex);
        // Under the lock, so run() cannot miss the flag between checking its wait condition and
        // sleeping; a request already waiting still runs before the thread ends.
        m_stopping = true;
    }
    m_stopDecodes.store(true);
    m_changed.notify_all();
    // Without a thread nothing was ever requested, and there is nothing to wait for.
    if (m_thread)
        m_thread->wait();
}

void LatestPictureWorker::startThread()
{
    // Started on first use: a setter that is never used costs no thread.
    // A QThread rather than a bare std::thread, because jobs may use
    // QProcess, which needs a thread with an event dispatcher.
    if (!m_thread) {
        m_thread.reset(QThread::create([this] {
            const StopFlagScope stop(&m_stopDecodes);
            run();
        }));
        m_thread->setObjectName(QStringLiteral("wallpaper"));
        m_thread->start();
    }
}

void LatestPictureWorker::request(const QString &path)
{
    requestEach(QStringList{path});
}

void LatestPictureWorker::requestEach(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        // Assignment drops any waiting request: with B running, a request for A and then one for C
        // leaves only C to run after B.
        m_pending = paths;
        // Called under the lock, so two threads requesting at once cannot both create a thread.
        startThread();
    }
    m_changed.notify_all();
}

void LatestPictureWorker::prepare(const QString &path)
{
    prepareEach(QStringList{path});
}

void LatestPictureWorker::prepareEach(const QStringList &paths)
{
    // The function that run() will call is chosen by count: several paths need m_prepareEach, one
    // needs m_prepare. Without that function the call is dropped, so run() never calls an empty
    // std::function.
    if (paths.isEmpty() || !(paths.size() > 1 ? bool(m_prepareEach) : bool(m_prepare)))
        return;
    {
        std::lock_guard lock(m_mutex);
        m_toPrepare = paths;
        startThread();
    }
    m_changed.notify_all();
}

bool LatestPictureWorker::waitForIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The condition is checked again on each notify, and run() notifies after every job and
    // preparation.
    return m_changed.wait_for(lock, timeout,
                              [this] { return !m_busy && !m_pending && !m_toPrepare; });
}

bool LatestPictureWorker::lastSucceeded() const
{
    std::lock_guard lock(m_mutex);
    return m_lastSucceeded;
}

void LatestPictureWorker::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // m_pending is tested first, so a waiting request is applied even while stopping, and
        // before any preparation.
        m_changed.wait(lock, [this] { return m_pending || m_toPrepare || m_stopping; });
        if (m_pending) {
            const QStringList paths = std::move(*m_pending);
            m_pending.reset();
            m_busy = true;
            lock.unlock();
            // No malloc_trim afterwards: the large buffers of a decode are
            // mapped on their own and unmapped as a whole, and what glibc
            // keeps of the rest (below its trim threshold) serves the next
            // picture without page faults.
            const bool ok = paths.size() > 1 && m_jobEach ? m_jobEach(paths) : m_job(paths.first());
            lock.lock();
            m_busy = false;
            m_lastSucceeded = ok;
        } else if (m_toPrepare && !m_stopping) {
            const QStringList paths = std::move(*m_toPrepare);
            m_toPrepare.reset();
            m_busy = true;
            lock.unlock();
            if (paths.size() > 1)
                m_prepareEach(paths);
            else
                m_prepare(paths.first());
            lock.lock();
            m_busy = false;
        } else {
            // Stopping: a picture that is only likely to come is dropped.
            m_toPrepare.reset();
            m_changed.notify_all();
            return;
        }
        m_changed.notify_all();
    }
}

QString coverStyleNote(const QString &desktop, const QString &before, const QString &after)
{
    return QStringLiteral("%1 showed no wallpaper picture: its picture style was \"%2\". Vellicor "
                          "set it to \"%3\", so that the picture shows in the style chosen in "
                          "Vellicor.")
        .arg(desktop, before, after);
}

ThreadedWallpaperSetter::ThreadedWallpaperSetter(ApplyLooking apply, ApplyEachLooking applyEach)
    : ThreadedWallpaperSetter(
          [this, apply = std::move(apply)](const QString &path) { return apply(path, m_look.get()); },
          {},
          applyEach ? ApplyEach([this, applyEach = std::move(applyEach)](const QStringList &paths) {
              return applyEach(paths, m_look.get());
          })
                    : ApplyEach())
{
}

void ThreadedWallpaperSetter::setLook(const PictureLook &look)
{
    // Both copies are set: the base's copy for the caller's thread, m_look for the worker thread.
    WallpaperSetter::setLook(look);
    m_look.set(look);
}

ThreadedWallpaperSetter::ThreadedWallpaperSetter(Apply apply, Prepare prepare, ApplyEach applyEach,
                                                 PrepareEach prepareEach)
    : m_hasApplyEach(bool(applyEach)),
      m_worker([this, apply = std::move(apply)](const QString &path) { return run(apply, path); },
               std::move(prepare),
               [this, applyEach = std::move(applyEach)](const QStringList &paths) {
                   return runEach(applyEach, paths);
               },
               std::move(prepareEach))
{
}

void ThreadedWallpaperSetter::setWallpapers(const QStringList &paths)
{
    // Without an ApplyEach, the paths go to the base's handling, which the header says puts the
    // first picture on all monitors.
    if (m_hasApplyEach)
        m_worker.requestEach(paths);
    else
        WallpaperSetter::setWallpapers(paths);
}

void ThreadedWallpaperSetter::setRefusalHandler(RefusalHandler handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_refusalHandler = std::move(handler);
}

void ThreadedWallpaperSetter::setStatusHandler(StatusHandler handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_statusHandler = std::move(handler);
}

void ThreadedWallpaperSetter::setNoteHandler(NoteHandler handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_noteHandler = std::move(handler);
}

bool ThreadedWallpaperSetter::run(const Apply &apply, const QString &path)
{
    const WallpaperOutcome outcome = apply(path);
    tell(outcome, path);
    return outcome.kind == WallpaperOutcome::Kind::Set;
}

bool ThreadedWallpaperSetter::runEach(const ApplyEach &applyEach, const QStringList &paths)
{
    const EachOutcome each = applyEach(paths);
    {
        std::lock_guard lock(m_handlerMutex);
        if (m_refusalHandler) {
            for (const auto &[path, why] : each.refused)
                m_refusalHandler(path, why);
        }
    }
    // A refusal of the whole is one of those told above, where there are any.
    if (each.outcome.kind != WallpaperOutcome::Kind::Refused || each.refused.isEmpty())
        tell(each.outcome, paths.first());
    return each.outcome.kind == WallpaperOutcome::Kind::Set;
}

void ThreadedWallpaperSetter::tell(const WallpaperOutcome &outcome, const QString &path)
{
    // A failure is both logged and passed to the status handler below.
    if (outcome.kind == WallpaperOutcome::Kind::Failed)
        qCWarning(lcWallpaper).noquote() << outcome.why;
    // Under the lock, so that a handler that has been replaced is never
    // running any more: its owner may be gone.
    std::lock_guard lock(m_handlerMutex);
    if (!outcome.note.isEmpty() && m_noteHandler)
        m_noteHandler(outcome.note);
    if (outcome.kind == WallpaperOutcome::Kind::Refused) {
        if (m_refusalHandler)
            m_refusalHandler(path, outcome.why);
    } else if (m_statusHandler) {
        // For Set, why is empty, so the status handler gets an empty string.
        m_statusHandler(outcome.why);
    }
}

} // namespace vellicor::platform
