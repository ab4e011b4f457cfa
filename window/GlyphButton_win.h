#pragma once
#include <windows.h>

namespace zn {

// Draws an owner-drawn push button with its glyph (none when null) left of
// its caption, in the given font; the glyph's side and the gap after it are
// the designed ones scaled to dpi, as the glyph itself was made.
void DrawGlyphButton(const DRAWITEMSTRUCT& item, HICON glyph, HFONT font, int dpi);

}  // namespace zn
