#pragma once

namespace vellicor::ui {

// Makes the program's own picture and line controls known to assistive
// technology with their proper roles. Safe to call more than once.
void installAccessibility();

} // namespace vellicor::ui
