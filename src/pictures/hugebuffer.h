#pragma once

#include <cstddef>

namespace vellicor::platform {

// Memory for one large decode, mapped on its own and asked to be backed by
// huge pages. Touching fresh 4 KiB pages costs microseconds each, tens of
// milliseconds for a picture; huge pages take a fault per 2 MiB instead.
// Returned to the system as a whole when the buffer goes, so a running
// program holds nothing of it between pictures.
class HugeBuffer {
public:
    HugeBuffer() = default;
    ~HugeBuffer();
    HugeBuffer(const HugeBuffer &) = delete;
    HugeBuffer &operator=(const HugeBuffer &) = delete;

    // At least bytes of memory, the old content dropped; null when the
    // system has none to give.
    unsigned char *reserve(std::size_t bytes);
    unsigned char *data() const { return m_data; }

private:
    void release();

    unsigned char *m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace vellicor::platform
