/*
 * Maps a ControlKind to the window class and style bits with which its window is created. The enum
 * value is the array index, and a compile-time check keeps the rows in step with the enum.
 */
#pragma once
#include <windows.h>

#include <iterator>

#include "window/GroupBox_win.h"
#include "window/Layout.h"

namespace zn {

// What each kind of control is made as: its window class and the styles it
// adds to WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS.
struct ControlKindStyle {
  ControlKind kind;
  const char* windowClass;
  DWORD style;
  DWORD exStyle;
};

// Indexed by ControlKind.
inline constexpr ControlKindStyle kControlKindStyles[] = {
    {ControlKind::GroupBox, kGroupBoxClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT},
    {ControlKind::Label, "STATIC", SS_LEFT, 0},
    {ControlKind::Edit, "EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
    {ControlKind::FixedEdit, "EDIT", ES_AUTOHSCROLL, 0},
    {ControlKind::SpeedButton, "BUTTON", BS_PUSHBUTTON, 0},
    {ControlKind::CheckBox, "BUTTON", BS_AUTOCHECKBOX, 0},
    {ControlKind::PushButton, "BUTTON", BS_PUSHBUTTON, 0},
    {ControlKind::GlyphButton, "BUTTON", BS_OWNERDRAW, 0},
    {ControlKind::StaticText, "STATIC", SS_CENTER | SS_NOTIFY | SS_SUNKEN, 0},
};

// The loop catches a row out of place, and the size check a kind added to the enum without a row:
// nine rows must meet a count of nine.
constexpr bool KindStylesInOrder() {
  for (size_t i = 0; i < std::size(kControlKindStyles); ++i)
    if (static_cast<size_t>(kControlKindStyles[i].kind) != i) return false;
  return std::size(kControlKindStyles) == kControlKindCount;
}
static_assert(KindStylesInOrder(), "one row per ControlKind, in its order");

// Precondition: kind is one of the enum's values, as the index is not range-checked.
inline const ControlKindStyle& KindStyle(ControlKind kind) { return kControlKindStyles[static_cast<int>(kind)]; }

}  // namespace zn
