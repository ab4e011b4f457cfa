#include "window/GlyphButton_win.h"

#include "window/Scale.h"

namespace zn {

// Glyph left of the caption, both centred together, 4 pixels apart; greyed
// and embossed when disabled, shifted by a pixel while pressed. The frame,
// the shift and the focus rectangle's inset stay single pixels at any DPI,
// as the platform draws its own buttons' edges.
void DrawGlyphButton(const DRAWITEMSTRUCT& d, HICON glyph, HFONT font, int dpi) {
  HDC dc = d.hDC;
  RECT r = d.rcItem;
  const bool pushed = d.itemState & ODS_SELECTED;
  const bool focused = d.itemState & ODS_FOCUS;
  const bool disabled = d.itemState & ODS_DISABLED;
  if (focused) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED | DFCS_FLAT : 0));
  if (pushed) FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));

  char text[64];
  int n = GetWindowTextA(d.hwndItem, text, sizeof text);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT tr{0, 0, 0, 0};
  DrawTextA(dc, text, n, &tr, DT_CALCRECT | DT_SINGLELINE);
  const int spacing = ScaledPixels(kGlyphSpacing, dpi), g = ScaledPixels(kGlyphSize, dpi);
  int x = r.left + (r.right - r.left - (g + spacing + tr.right)) / 2;
  int gy = r.top + (r.bottom - r.top - g) / 2;
  int ty = r.top + (r.bottom - r.top - tr.bottom) / 2;
  if (pushed) {
    ++x;
    ++gy;
    ++ty;
  }

  if (glyph) {
    if (disabled)
      DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(glyph), 0, x, gy, g, g, DST_ICON | DSS_DISABLED);
    else
      DrawIconEx(dc, x, gy, glyph, g, g, 0, nullptr, DI_NORMAL);
  }
  RECT t{x + g + spacing, ty, x + g + spacing + tr.right, ty + tr.bottom};
  UINT flags = DT_SINGLELINE | ((d.itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0);
  SetBkMode(dc, TRANSPARENT);
  if (disabled) {
    RECT shade = t;
    OffsetRect(&shade, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextA(dc, text, n, &shade, flags);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  } else {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  }
  DrawTextA(dc, text, n, &t, flags);
  if (focused && !(d.itemState & ODS_NOFOCUSRECT)) {
    RECT f = r;
    InflateRect(&f, -3, -3);
    DrawFocusRect(dc, &f);
  }
  SelectObject(dc, oldFont);
}

}  // namespace zn
