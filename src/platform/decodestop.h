#pragma once

#include <atomic>

namespace vellicor::platform {

// A long decode can be asked to stop, so that the program's way out, or a
// worker going away, never waits for it. A thread that decodes names the
// flag that stops its decodes once (StopFlagScope); the program stops every
// decode when it quits (stopAllDecodes). The decoders look between scans
// and rows (decodeStopped) and give up as for broken data.

// Stops every decode of the process from now on: the program is quitting.
void stopAllDecodes();

// Whether the decode on this thread is to stop.
bool decodeStopped();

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
