#pragma once

#include <QString>

namespace vellicor {
class Program;

// Tells the user something that went wrong on its own, once per run for each
// key: as a note from the tray icon, or a box nothing waits on when there is
// no tray icon.
void TellOnce(Program &program, const QString &key, const QString &text);

// Tells what was held back while the tray icon was not yet added.
void DeliverHeldNotes(Program &program);

// Lets the key be told again: what it told has been mended.
void ForgetTold(Program &program, const QString &key);

} // namespace vellicor
