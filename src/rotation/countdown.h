#pragma once

#include <QString>

namespace vellicor::rotation {

// The unit word that follows a number: " minute" or " minutes" when the unit
// code's value is 1, else " second" or " seconds"; singular exactly for 1.
QString unitWord(double number, const QString &delayUnit);

// " - Images are shown in order" for order 1, else the random-order text.
QString orderText(int wallpaperOrder);

// Everything one countdown step draws.
struct CountdownTexts {
    QString label4;  // the heading
    QString label12; // the count and its unit
    QString caption; // the main window's caption
    QString label2;  // the delay
    QString combo2;  // "Minutes" or "Seconds"
    int interval = 0; // the timer's tick in milliseconds
};

// The texts drawn for a count (the value before this tick's decrement).
CountdownTexts countdownTexts(int count, qint16 delayTicks, const QString &delayUnit,
                              int wallpaperOrder, const QString &appTitle,
                              const QString &fileName);

} // namespace vellicor::rotation
