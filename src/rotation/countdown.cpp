#include "countdown.h"

#include "state/textfile.h"

namespace vellicor::rotation {

static bool inMinutes(const QString &delayUnit)
{
    return textfile::numericValue(delayUnit) == 1;
}

QString unitWord(double number, const QString &delayUnit)
{
    const bool one = number == 1;
    if (inMinutes(delayUnit))
        return one ? QStringLiteral(" minute") : QStringLiteral(" minutes");
    return one ? QStringLiteral(" second") : QStringLiteral(" seconds");
}

QString orderText(int wallpaperOrder)
{
    return wallpaperOrder == 1 ? QStringLiteral(" - Images are shown in order")
                               : QStringLiteral(" - Images are shown in random order");
}

CountdownTexts countdownTexts(int count, qint16 delayTicks, const QString &delayUnit,
                              int wallpaperOrder, const QString &appTitle,
                              const QString &fileName)
{
    CountdownTexts t;
    const bool minutes = inMinutes(delayUnit);
    t.combo2 = minutes ? QStringLiteral("Minutes") : QStringLiteral("Seconds");
    t.interval = minutes ? 60000 : 1000;
    t.label4 = QStringLiteral("Count down before\rDesktop Wallpaper changes");
    t.label12 = QString::number(count) + unitWord(count, delayUnit);
    t.caption = u'(' + QString::number(count) + QStringLiteral(") ") + appTitle +
                QStringLiteral(" - ") + fileName + u' ' + orderText(wallpaperOrder);
    t.label2 = QStringLiteral("Your Desktop Wallpaper will change\r every ") +
               QString::number(delayTicks) + u' ' + unitWord(delayTicks, delayUnit);
    return t;
}

} // namespace vellicor::rotation
