#include "decodestop.h"

namespace vellicor::platform {

namespace {

std::atomic<bool> quitting{false};
thread_local const std::atomic<bool> *threadFlag = nullptr;

} // namespace

void stopAllDecodes()
{
    quitting.store(true, std::memory_order_relaxed);
}

bool decodeStopped()
{
    return quitting.load(std::memory_order_relaxed) ||
           (threadFlag && threadFlag->load(std::memory_order_relaxed));
}

StopFlagScope::StopFlagScope(const std::atomic<bool> *flag) : m_previous(threadFlag)
{
    threadFlag = flag;
}

StopFlagScope::~StopFlagScope()
{
    threadFlag = m_previous;
}

} // namespace vellicor::platform
