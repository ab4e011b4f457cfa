/*
 * Window procedure of a container that paints its own frame and caption and hands its children's
 * messages to its parent. Its one piece of state, the font handle, sits in the window's user data.
 */
#include "window/GroupBox_win.h"

#include "window/Dpi_win.h"
#include "window/Scale.h"

namespace zn {

LRESULT CALLBACK GroupBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      // The parent's result must go back too: for the colour messages it is the brush the child
      // paints with.
      return SendMessageA(GetParent(w), m, wp, lp);
    case WM_SETFONT:
      SetWindowLongPtrA(w, GWLP_USERDATA, static_cast<LONG_PTR>(wp));
      if (LOWORD(lp)) InvalidateRect(w, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtrA(w, GWLP_USERDATA);
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills everything
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT rc;
      GetClientRect(w, &rc);
      FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(GetWindowLongPtrA(w, GWLP_USERDATA)));
      TEXTMETRICA tm{};
      GetTextMetricsA(dc, &tm);
      RECT frame = rc;
      // The top edge runs through the middle of the caption: a text height of 12 puts it at 6.
      frame.top += tm.tmHeight / 2;
      DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
      char text[256];
      int n = GetWindowTextA(w, text, sizeof text);
      if (n > 0) {
        const int indent = ScaledPixels(8, WindowDpi(w));
        RECT tr{indent, 0, indent, tm.tmHeight};
        DrawTextA(dc, text, n, &tr, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(IsWindowEnabled(w) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        // The opaque background blanks out the edge behind the caption, so the frame must be drawn
        // first.
        SetBkMode(dc, OPAQUE);
        DrawTextA(dc, text, n, &tr, DT_SINGLELINE | DT_NOPREFIX);
      }
      SelectObject(dc, old);
      EndPaint(w, &ps);
      return 0;
    }
  }
  return DefWindowProcA(w, m, wp, lp);
}

}  // namespace zn
