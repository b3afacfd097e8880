#pragma once

#include <QString>

// Windows on Sway, through its IPC. Under Wayland a program cannot raise or
// focus its own window unasked; Sway does what its IPC tells it.
namespace vellicor::platform::sway {

// The id of Sway's container that holds the window of the process with the
// title; 0 when Sway shows none (not mapped yet, or Sway cannot be asked).
qint64 windowOf(const QString &socket, qint64 pid, const QString &title);

// Moves the container to the workspace the user looks at (the focused one)
// and focuses it; false when Sway refused or cannot be asked.
bool bringToUser(const QString &socket, qint64 containerId);

} // namespace vellicor::platform::sway
