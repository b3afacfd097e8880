#include "hugebuffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace vellicor::platform {

namespace {
constexpr std::size_t HugePage = std::size_t(2) << 20;
}

HugeBuffer::~HugeBuffer() { release(); }

void HugeBuffer::release()
{
    if (m_data)
        munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

unsigned char *HugeBuffer::reserve(std::size_t bytes)
{
    if (bytes <= m_size)
        return m_data;
    release();
    const std::size_t size = (bytes + HugePage - 1) / HugePage * HugePage;
    // Mapped a huge page larger and trimmed to start on a huge page: only
    // whole aligned huge pages can back it.
    void *mapped = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto *start = static_cast<unsigned char *>(mapped);
    auto *p = reinterpret_cast<unsigned char *>(
        (reinterpret_cast<std::uintptr_t>(start) + HugePage - 1) / HugePage * HugePage);
    if (p > start)
        munmap(start, std::size_t(p - start));
    const std::size_t tail = HugePage - std::size_t(p - start);
    if (tail > 0)
        munmap(p + size, tail);
#ifdef MADV_HUGEPAGE
    // Only advice: where the system has no huge pages this is plain memory.
    madvise(p, size, MADV_HUGEPAGE);
#endif
    m_data = p;
    m_size = size;
    return m_data;
}

} // namespace vellicor::platform
