#include "program.h"

namespace vellicor {

Program::Program(platform::Services s) : services(s), forms(*this) {}

} // namespace vellicor
