#pragma once
#include <windows.h>

namespace zn {

// Turns a push button into a speed button: a click presses it and reports
// BN_CLICKED to its parent as usual, but the keyboard focus stays where it
// was, so Enter or a space never presses it again. Without WS_TABSTOP Tab
// passes it by, and the focus handed to it any other way (the arrow keys,
// WM_NEXTDLGCTL) goes straight on.
void MakeSpeedButton(HWND button);

}  // namespace zn
