#pragma once

#include "layout/resize.h"
#include "platform/services.h"
#include "rotation/folderwatch.h"
#include "rotation/rotationwork.h"
#include "state/module1.h"
#include "ui/forms.h"

#include <QSet>
#include <functional>
#include <memory>

namespace vellicor {

// The running program: its shared state, the desktop services it uses, its
// windows and the layout scaler. Routines and windows reach each other through
// it; a test builds one with fake services.
class Program {
public:
    explicit Program(platform::Services services);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    Module1 state;
    platform::Services services;
    layout::Resize resize;
    ui::Forms forms;

    rotation::RotationWork rotation;
    rotation::FolderWatch folderWatch;
    // Keys of what TellOnce has told in this run.
    QSet<QString> toldOnce;
    QStringList heldNotes; // told before the tray icon was added

    // Ends the process at once; set by the application, empty in tests. Used
    // when a way out is taken inside a nested event loop (a message box) or
    // before the main loop runs, where leaving the loop would not end it.
    std::function<void()> endProcess;
    // The main event loop runs.
    bool mainLoopRunning = false;

    // Lives as long as the program: what is queued for it from another
    // thread checks it first.
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    // A tick of the rotation timer is being handled.
    bool inTimerTick = false;
    // The shutdown sequence has run.
    bool shuttingDown = false;
};

} // namespace vellicor
