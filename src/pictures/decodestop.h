#pragma once

#include <atomic>

namespace vellicor::platform {

// A long decode can be asked to stop, so that the program's way out, or a
// worker going away, never waits for it. A thread that decodes names the
// flag that stops its decodes (StopFlagScope); the program stops the
// decodes under way when it quits (stopAllDecodes). A decode notes when it
// starts (decodeStart) and looks between scans and rows (decodeStopped),
// giving up as for broken data. A worker's wait for a desktop to appear,
// after its picture is written, ends the same way.

// Where a decode that starts now stands: a later stopAllDecodes stops it.
unsigned decodeStart();

// Stops every decode under way: the program is quitting.
void stopAllDecodes();

// Whether the decode on this thread that started at start is to stop.
bool decodeStopped(unsigned start);

// While it lives, flag stops the decodes of this thread.
class StopFlagScope {
public:
    explicit StopFlagScope(const std::atomic<bool> *flag);
    ~StopFlagScope();
    StopFlagScope(const StopFlagScope &) = delete;
    StopFlagScope &operator=(const StopFlagScope &) = delete;

private:
    const std::atomic<bool> *m_previous;
};

} // namespace vellicor::platform
