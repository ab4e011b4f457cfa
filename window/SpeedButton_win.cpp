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

// Where the focus handed to the button goes: an arrow press from one of its
// neighbours in the dialog manager's order on to the other, as the press
// would have gone without the button; the focus from anywhere else back where
// it came from, else on to the next tab stop.
HWND PassFocusTo(HWND w, HWND from) {
  HWND dialog = GetAncestor(w, GA_ROOT);
  HWND before = GetNextDlgGroupItem(dialog, w, TRUE);
  HWND after = GetNextDlgGroupItem(dialog, w, FALSE);
  if (from && from == before) return after;
  if (from && from == after) return before;
  if (from && from != w && IsChild(dialog, from)) return from;
  return GetNextDlgTabItem(dialog, w, FALSE);
}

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
    case WM_SETFOCUS: {
      // No control of its group carries WS_GROUP, so the arrow keys
      // (IsDialogMessage's GetNextDlgGroupItem) stop on every enabled
      // sibling, the button too, and hand it the focus with WM_NEXTDLGCTL.
      // It goes on at once, through WM_NEXTDLGCTL as well: an edit reached
      // so selects its text, a push button becomes the default, as from the key.
      HWND to = PassFocusTo(w, reinterpret_cast<HWND>(wp));
      if (to && to != w) SendMessageA(GetAncestor(w, GA_ROOT), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(to), TRUE);
      return 0;
    }
    case WM_GETDLGCODE:
      // Not a push button to the dialog manager: WM_NEXTDLGCTL makes the
      // push button it was handed the default one once the focus it passed
      // on has settled, and it stayed drawn so with the focus elsewhere.
      return DefSubclassProc(w, m, wp, lp) & ~(DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
    case WM_NCDESTROY:
      RemoveWindowSubclass(w, SpeedButtonProc, kSubclassId);
      break;
  }
  return DefSubclassProc(w, m, wp, lp);
}

}  // namespace

void MakeSpeedButton(HWND button) { SetWindowSubclass(button, SpeedButtonProc, kSubclassId, 0); }

}  // namespace zn
