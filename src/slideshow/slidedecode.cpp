#include "slidedecode.h"

#include "pictures/coverimage.h"
#include "pictures/scaledimage.h"
#include "slidemath.h"

#include <QFileInfo>

namespace vellicor::slideshow {

namespace {

Slide refused(Slide slide, const QString &why)
{
    slide.why = why;
    return slide;
}

} // namespace

Slide decodeSlide(const SlideTarget &target)
{
    Slide slide;
    slide.target = target;
    const QFileInfo file(target.path);
    if (!file.isFile())
        return refused(slide, QStringLiteral("the file is not there"));
    slide.modified = file.lastModified();
    slide.bytes = file.size();

    QString why;
    const QSize natural = platform::shownSize(target.path, &why);
    if (!natural.isValid())
        return refused(slide, why);
    slide.place = target.stretched ? QRect(QPoint(0, 0), target.client)
                                   : fittedRect(QSizeF(natural), QSizeF(target.client));
    if (slide.place.isEmpty())
        return refused(slide, QStringLiteral("there is no room to show it"));

    // Never decoded larger than the picture itself: a small picture is
    // enlarged when it is painted. The readers and the budget are the
    // wallpaper's, the budget for the slide's size: what the rotation sets,
    // the show shows.
    const QSize shown = (QSizeF(slide.place.size()) * target.pixelRatio).toSize();
    QImage image = platform::readScaled(target.path, shown.boundedTo(natural),
                                        platform::coverBudgetBytes(shown), &why);
    if (image.isNull())
        return refused(slide, why);
    slide.image = std::move(image);
    return slide;
}

bool fileUnchanged(const Slide &slide)
{
    const QFileInfo file(slide.target.path);
    return file.isFile() && file.lastModified() == slide.modified && file.size() == slide.bytes;
}

} // namespace vellicor::slideshow
