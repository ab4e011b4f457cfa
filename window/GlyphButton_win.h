#pragma once
#include <windows.h>

namespace zn {

// Draws an owner-drawn push button with its glyph (none when null) left of
// its caption, in the given font.
void DrawGlyphButton(const DRAWITEMSTRUCT& item, HICON glyph, HFONT font);

}  // namespace zn
