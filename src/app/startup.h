#pragma once

#include <QString>

namespace vellicor {
class Program;

// The start-up sequence, run by the main window's load handler: shows the main
// window, prepares the other windows, establishes the data folder and reads the
// settings.
void StartUp(Program &program);

// The note that says in which order the pictures come: 1 list order, else random.
QString orderNote(int order);
} // namespace vellicor
