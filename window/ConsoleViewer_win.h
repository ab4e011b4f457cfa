#pragma once
#include <functional>
#include <string>

namespace zn {

// The console viewer's window, modal until the operator closes it. It asks
// the guardian of the instance `serviceName` (empty: this copy has none) over
// the local channel, on a thread of its own, so a slow guardian never holds
// up the window. Returns when the window is closed. `consoleOn` reads the
// copy's settings file: with the key off the guardian opens no channel, and
// the viewer says that rather than that the guardian is not running.
void ShowConsoleViewer(int instance, const std::string& serviceName, std::function<bool()> consoleOn);

// Starts "<this program> /Console" as a process of its own, for the
// configuration window's system menu; false when it could not be started.
bool StartConsoleViewer();

}  // namespace zn
