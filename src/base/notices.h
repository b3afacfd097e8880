#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace vellicor {
class Program;

// Tells the user something that went wrong on its own, once per run for each
// key: as a note from the tray icon, or a box nothing waits on when there is
// no tray icon.
void TellOnce(Program &program, const QString &key, const QString &text);

// One note for many keys found at once (pictures a pass over a folder could
// not read): of the keys not told yet, a single one is told with its own
// text, and more with one note, many(count, the first of their keys),
// instead of one note each. Every key counts as told afterwards.
void TellOnceGathered(Program &program, const QList<std::pair<QString, QString>> &keyedTexts,
                      const std::function<QString(qsizetype count, const QString &firstKey)> &many);

// Tells what was held back while the tray icon was not yet added.
void DeliverHeldNotes(Program &program);

// Lets the key be told again: what it told has been mended.
void ForgetTold(Program &program, const QString &key);

} // namespace vellicor
