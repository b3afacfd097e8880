#include "readiness.h"

#include "pictures/imageprobe.h"
#include "pictures/picturedata.h"
#include "rotation/endchecks.h"

#include <QFileInfo>

namespace vellicor::rotation {

Readiness pictureReadiness(const QString &path, const QDateTime &now, EndChecks &checks)
{
    const browse::ImageInfo info = browse::GetImageInfo(path);
    if (info.width <= 0 || info.height <= 0)
        return Readiness::Unreadable;
    // Either way round: a clock that a network share's server runs ahead
    // gives a file being written a time a little in the future.
    const QDateTime modified = QFileInfo(path).lastModified();
    if (modified.isValid() && now.isValid() && qAbs(modified.msecsTo(now)) < SettleMs)
        return Readiness::BeingWritten;
    switch (browse::quickLookAtEnds(path)) {
    case browse::EndLook::Whole:
        return Readiness::Ready;
    case browse::EndLook::Cut:
        return Readiness::EndsEarly;
    case browse::EndLook::NeedsWalk:
        break;
    }
    const std::optional<bool> cut = checks.endsEarly(path);
    if (!cut)
        return Readiness::BeingChecked;
    return *cut ? Readiness::EndsEarly : Readiness::Ready;
}

} // namespace vellicor::rotation
