#include "dialog/ServerWindows_win.h"

#include <windows.h>

#include "framework/AnsiText.h"

namespace zn {

static_assert(kFirstBoxButtonId == IDOK && kLastBoxButtonId == IDCONTINUE);
static_assert(kButtonTypeMask == BS_TYPEMASK && kPushButton == BS_PUSHBUTTON && kDefPushButton == BS_DEFPUSHBUTTON);
static_assert(kStaticTypeMask == SS_TYPEMASK && kStaticIcon == SS_ICON);

namespace {

// Message-box texts longer than this are cut by the rule anyway.
constexpr int kMaxTextChars = 4096;
// Walks begun again when a window closed under one; a desktop that keeps
// closing dialogs gets what the last walk found.
constexpr int kMaxWalks = 3;

// The text the system keeps for a window. Trap: GetWindowText would send
// WM_GETTEXT to a window of our own process and, worse, SendMessage would
// wait on the server's thread, which is exactly the thread a held-up or hung
// server no longer runs; InternalGetWindowText only reads the stored text.
std::string StoredText(HWND w) {
  std::wstring wide(kMaxTextChars, L'\0');
  const int n = InternalGetWindowText(w, wide.data(), kMaxTextChars);
  if (n <= 0) return std::string();
  return WideToAnsi(std::wstring_view(wide.data(), static_cast<size_t>(n)));
}

std::string ClassOf(HWND w) {
  char name[64];
  const int n = GetClassNameA(w, name, sizeof name);
  return std::string(name, n > 0 ? static_cast<size_t>(n) : 0);
}

// The window's own children, no further down: a message box has no
// grandchildren, and a dialog with pages of its own is told by its first
// level. Read from what the system keeps (class, id, style), never sent.
std::vector<ChildControl> ControlsOf(HWND w) {
  std::vector<ChildControl> out;
  for (HWND c = GetWindow(w, GW_CHILD); c && out.size() <= kMaxBoxControls; c = GetWindow(c, GW_HWNDNEXT))
    out.push_back({ClassOf(c), static_cast<uint16_t>(GetWindowLongPtrA(c, GWLP_ID)),
                   static_cast<uint32_t>(GetWindowLongPtrA(c, GWL_STYLE))});
  return out;
}

// Reads a dialog-class window only as far as it takes to rule it out: one of
// another process is left at its owner. Nothing is ever sent to a window, so
// a server that does not run its message loop cannot hold up the tick.
// whole: the caption and text of any dialog, not only of a box.
bool Read(HWND w, DWORD pid, TopWindow& t, bool whole) {
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner != pid) return false;
  t.id = reinterpret_cast<uintptr_t>(w);
  t.pid = owner;
  t.className = kDialogClass;
  t.controls = ControlsOf(w);
  if (!whole && !IsMessageBoxOf(t, pid)) return false;
  t.caption = StoredText(w);
  if (const HWND text = GetDlgItem(w, kBoxTextId)) t.text = StoredText(text);
  return true;
}

std::vector<TopWindow> Dialogs(uint32_t pid, bool whole) {
  std::vector<TopWindow> found;
  if (pid == 0) return found;
  // The system picks the top-level windows of the dialog class, so the
  // windows of every other class on the desktop cost nothing here; walking
  // them all with EnumWindows and asking each for its owner cost several
  // times as much under Wine.
  for (int walk = 0; walk < kMaxWalks; ++walk) {
    found.clear();
    HWND last = nullptr;
    for (HWND w; (w = FindWindowExA(nullptr, last, kDialogClass, nullptr)) != nullptr; last = w) {
      TopWindow t;
      if (Read(w, pid, t, whole)) found.push_back(std::move(t));
    }
    // Trap: the walk goes from one window to the next, so a window closed
    // meanwhile ends it early, and a box behind it would look gone (and
    // count afresh). Walked to the end, the list is whole.
    if (!last || IsWindow(last)) break;
  }
  return found;
}

}  // namespace

std::vector<TopWindow> WinServerWindows::Of(uint32_t pid) { return Dialogs(pid, false); }

std::vector<TopWindow> DialogWindowsOf(uint32_t pid) { return Dialogs(pid, true); }

}  // namespace zn
