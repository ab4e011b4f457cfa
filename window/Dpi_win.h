#pragma once
#include <windows.h>

namespace zn {

// The DPI a window is drawn at: its monitor's under per-monitor awareness
// (Windows 10 1607 and later), else the system's, the one every window of
// a system-aware program shares.
int WindowDpi(HWND window);

}  // namespace zn
