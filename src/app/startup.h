#pragma once

namespace vellicor {
class Program;

// The start-up sequence, run by the main window's load handler.
void StartUp(Program &program);
} // namespace vellicor
