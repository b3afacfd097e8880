#pragma once

#include "layout/resize.h"
#include "platform/services.h"
#include "state/module1.h"
#include "ui/forms.h"

namespace vellicor {

// The running program: its shared state, the desktop services it uses, its
// windows and the layout scaler. Routines and windows reach each other through
// it; a test builds one with fake services.
class Program {
public:
    explicit Program(platform::Services services);
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    Module1 state;
    platform::Services services;
    layout::Resize resize;
    ui::Forms forms;

    // A tick of the rotation timer is being handled.
    bool inTimerTick = false;
    // The shutdown sequence has run.
    bool shuttingDown = false;
};

} // namespace vellicor
