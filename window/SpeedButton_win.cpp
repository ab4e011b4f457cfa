#include "window/SpeedButton_win.h"

#include <commctrl.h>

namespace zn {

namespace {

constexpr UINT_PTR kSubclassId = 1;

bool PointInside(HWND w, LPARAM lp) {
  RECT client;
  GetClientRect(w, &client);
  POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  return PtInRect(&client, pt) != FALSE;
}

void ShowPressed(HWND w, bool pressed) { DefSubclassProc(w, BM_SETSTATE, pressed, 0); }

// The button's own mouse handling would take the focus (its WM_LBUTTONDOWN
// calls SetFocus), so the press is tracked here instead; BM_CLICK comes
// through here too, as the two mouse messages it sends.
LRESULT CALLBACK SpeedButtonProc(HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(w);
      ShowPressed(w, true);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() != w) break;
      ShowPressed(w, PointInside(w, lp));
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != w) break;
      const bool clicked = PointInside(w, lp);
      ReleaseCapture();  // unpresses it (WM_CAPTURECHANGED) before the handler runs
      if (clicked)
        SendMessageA(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), BN_CLICKED), reinterpret_cast<LPARAM>(w));
      return 0;
    }
    case WM_CAPTURECHANGED:
      ShowPressed(w, false);
      return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(w, SpeedButtonProc, kSubclassId);
      break;
  }
  return DefSubclassProc(w, m, wp, lp);
}

}  // namespace

void MakeSpeedButton(HWND button) { SetWindowSubclass(button, SpeedButtonProc, kSubclassId, 0); }

}  // namespace zn
