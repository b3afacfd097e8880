#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

#include "sharedlook.h"
#include "wallpaper.h"

Q_DECLARE_LOGGING_CATEGORY(lcWallpaper)

namespace vellicor::platform {

// Runs a job for requested pictures on a thread of its own, one picture at a
// time. Requests made while a job runs are not queued: only the newest is
// kept and runs afterwards, so the last request wins and a slow picture
// never delays the window thread or piles up work.
class LatestPictureWorker {
public:
    // The job returns whether the picture was applied.
    using Job = std::function<bool(const QString &path)>;
    // Gets a picture ready that is likely to be requested next.
    using Prepare = std::function<void(const QString &path)>;
    // Applies a picture per monitor; returns whether they were applied.
    using JobEach = std::function<bool(const QStringList &paths)>;
    // Gets a picture per monitor ready that is likely to be requested next.
    using PrepareEach = std::function<void(const QStringList &paths)>;

    explicit LatestPictureWorker(Job job, Prepare prepare = {}, JobEach jobEach = {},
                                 PrepareEach prepareEach = {});
    // Lets the job in flight and the newest waiting request finish.
    ~LatestPictureWorker();
    LatestPictureWorker(const LatestPictureWorker &) = delete;
    LatestPictureWorker &operator=(const LatestPictureWorker &) = delete;

    // Returns at once.
    void request(const QString &path);
    // Returns at once; a picture per monitor, for the JobEach function (the
    // first picture alone for the Job without one). Replaces any waiting request.
    void requestEach(const QStringList &paths);
    // Returns at once. The preparation runs when no request waits; a newer
    // one replaces it. Nothing happens without a Prepare function.
    void prepare(const QString &path);
    // The same for a picture per monitor; nothing happens without a
    // PrepareEach function.
    void prepareEach(const QStringList &paths);

    // Blocks until no job or preparation runs and none waits; false when the
    // time ran out.
    bool waitForIdle(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // The result of the last finished job; false before the first.
    bool lastSucceeded() const;

private:
    void run();
    void startThread();

    Job m_job;
    Prepare m_prepare;
    JobEach m_jobEach;
    PrepareEach m_prepareEach;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // One path for the Job, or more for the JobEach function.
    std::optional<QStringList> m_pending;
    std::optional<QStringList> m_toPrepare; // as m_pending
    bool m_busy = false;
    bool m_stopping = false;
    // Stops a decode under way when the worker goes.
    std::atomic<bool> m_stopDecodes{false};
    bool m_lastSucceeded = false;
    std::unique_ptr<QThread> m_thread;
};

// What became of a picture a backend was given.
struct WallpaperOutcome {
    enum class Kind {
        Set,     // the desktop holds it (read back where the desktop can be asked)
        Refused, // the picture's fault: too large to decode, or not a picture
        Failed,  // the desktop's: a tool missing, a D-Bus error, a read-back that differs
    };
    Kind kind = Kind::Set;
    QString why;  // for the user; empty when set
    QString note; // what was changed besides the picture, for the user; may be empty

    static WallpaperOutcome set() { return {}; }
    static WallpaperOutcome refused(const QString &why) { return {Kind::Refused, why, {}}; }
    static WallpaperOutcome failed(const QString &why) { return {Kind::Failed, why, {}}; }
};

// What became of a picture per monitor: the outcome of the whole, and the
// pictures refused on the way with why (their monitors were left black).
struct EachOutcome {
    WallpaperOutcome outcome;
    QList<std::pair<QString, QString>> refused;
};

// The note for the user when a backend replaced a desktop's picture style
// that showed no picture with the one chosen in Vellicor: "GNOME showed no
// wallpaper picture: ...".
QString coverStyleNote(const QString &desktop, const QString &before, const QString &after);

// A wallpaper setter whose work runs on a LatestPictureWorker: setWallpaper
// returns at once, and the newest picture wins. The handlers are called on
// the worker's thread.
class ThreadedWallpaperSetter : public WallpaperSetter {
public:
    void setWallpaper(const QString &path) override { m_worker.request(path); }
    void prefetchWallpaper(const QString &path) override { m_worker.prepare(path); }
    // Through the ApplyEach function where the setter has one, else the first
    // picture on all monitors.
    void setWallpapers(const QStringList &paths) override;
    void prefetchWallpapers(const QStringList &paths) override { m_worker.prepareEach(paths); }
    // Once they return, the previous handler is neither running nor called
    // again, so its owner may go. A handler therefore must not wait on the
    // thread that replaces it, nor replace itself.
    void setRefusalHandler(RefusalHandler handler) override;
    void setStatusHandler(StatusHandler handler) override;
    void setNoteHandler(NoteHandler handler) override;
    // Kept for the work on the worker's thread too: the look functions below
    // are given the look asked for last with each picture.
    void setLook(const PictureLook &look) override;

    // For tests and tools: blocks until the requested pictures are applied
    // (or refused); false when the time ran out.
    bool waitForIdle(std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        return m_worker.waitForIdle(timeout);
    }
    // Whether the last applied request changed the wallpaper.
    bool lastSucceeded() const { return m_worker.lastSucceeded(); }

protected:
    // Applies a picture on the worker thread and says what became of it.
    using Apply = std::function<WallpaperOutcome(const QString &path)>;
    // Gets the picture likely to come next ready on the worker thread, in
    // the time before it is due; its failures are left for Apply to tell.
    using Prepare = LatestPictureWorker::Prepare;
    // Applies a picture per monitor on the worker thread.
    using ApplyEach = std::function<EachOutcome(const QStringList &paths)>;
    // Gets a picture per monitor ready on the worker thread.
    using PrepareEach = LatestPictureWorker::PrepareEach;
    explicit ThreadedWallpaperSetter(Apply apply, Prepare prepare = {}, ApplyEach applyEach = {},
                                     PrepareEach prepareEach = {});
    // The same, for a desktop that shows the picture style its own way: each
    // call is given the look asked for last.
    using ApplyLooking = std::function<WallpaperOutcome(const QString &path, const PictureLook &look)>;
    using ApplyEachLooking =
        std::function<EachOutcome(const QStringList &paths, const PictureLook &look)>;
    explicit ThreadedWallpaperSetter(ApplyLooking apply, ApplyEachLooking applyEach = {});

private:
    bool run(const Apply &apply, const QString &path);
    bool runEach(const ApplyEach &applyEach, const QStringList &paths);
    void tell(const WallpaperOutcome &outcome, const QString &path);

    bool m_hasApplyEach = false;

    std::mutex m_handlerMutex;
    RefusalHandler m_refusalHandler;
    StatusHandler m_statusHandler;
    NoteHandler m_noteHandler;
    SharedLook m_look; // read on the worker's thread
    LatestPictureWorker m_worker; // declared last: its thread stops before the members it uses
};

} // namespace vellicor::platform
