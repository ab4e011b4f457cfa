#pragma once
#include <windows.h>

#include "framework/Handle_win.h"

namespace zn {

// The DPI a window is drawn at: its monitor's under per-monitor awareness
// (Windows 10 1607 and later), else the system's, the one every window of
// a system-aware program shares.
int WindowDpi(HWND window);

// The windows' own font (not the console's fixed one) at dpi.
Font FormFont(int dpi);

}  // namespace zn
