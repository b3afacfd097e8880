#include "decodestop.h"

namespace vellicor::platform {

namespace {

// Counts the quits: a decode that started before the last one stops. In a
// program that quits once; tests run many in one process.
std::atomic<unsigned> quits{0};
thread_local const std::atomic<bool> *threadFlag = nullptr;

} // namespace

unsigned decodeStart()
{
    return quits.load(std::memory_order_relaxed);
}

void stopAllDecodes()
{
    quits.fetch_add(1, std::memory_order_relaxed);
}

bool decodeStopped(unsigned start)
{
    return quits.load(std::memory_order_relaxed) != start ||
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
