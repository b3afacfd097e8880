#include "startup.h"

#include "program.h"

namespace vellicor {

void StartUp(Program &) {}

} // namespace vellicor
