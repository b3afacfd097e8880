#pragma once

#include "pictures/picturestyle.h"

#include <QMutex>
#include <QMutexLocker>

namespace vellicor::platform {

// The look a setter was told last on the window thread, read by its worker
// at the start of each picture it sets.
class SharedLook {
public:
    void set(const PictureLook &look)
    {
        QMutexLocker lock(&m_mutex);
        m_look = look;
    }
    PictureLook get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_look;
    }

private:
    mutable QMutex m_mutex;
    PictureLook m_look;
};

} // namespace vellicor::platform
