#pragma once

#include "pictures/picturestyle.h"

#include <mutex>

namespace vellicor::platform {

// The look asked for last on the window thread, read by a setter's worker
// at the start of each picture.
class SharedLook {
public:
    void set(const PictureLook &look)
    {
        std::lock_guard lock(m_mutex);
        m_look = look;
    }
    PictureLook get() const
    {
        std::lock_guard lock(m_mutex);
        return m_look;
    }

private:
    mutable std::mutex m_mutex;
    PictureLook m_look;
};

} // namespace vellicor::platform
