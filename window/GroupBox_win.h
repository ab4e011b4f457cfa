#pragma once
#include <windows.h>

namespace zn {

inline constexpr char kGroupBoxClass[] = "TGroupBox";

// The group box is a container, as the designer has it: the controls inside
// are its children, so their notifications go on to the form, and Tab walks
// into it (WS_EX_CONTROLPARENT). It paints its own etched frame and caption.
LRESULT CALLBACK GroupBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace zn
