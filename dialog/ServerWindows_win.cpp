#include "dialog/ServerWindows_win.h"

#include <windows.h>

#include "framework/AnsiText.h"

namespace zn {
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

// Reads a dialog-class window only as far as it takes to rule it out: one of
// another process is left at its owner. Nothing is ever sent to a window, so
// a server that does not run its message loop cannot hold up the tick.
bool Read(HWND w, DWORD pid, TopWindow& t) {
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner != pid) return false;
  t.id = reinterpret_cast<uintptr_t>(w);
  t.pid = owner;
  t.className = kDialogClass;
  // A box's text control is a static one; an edit or a button of that id
  // makes some other dialog.
  const HWND text = GetDlgItem(w, kBoxTextId);
  t.hasBoxText = text && lstrcmpiA(ClassOf(text).c_str(), "Static") == 0;
  if (!IsMessageBoxOf(t, pid)) return false;
  t.caption = StoredText(w);
  t.text = StoredText(text);
  return true;
}

}  // namespace

std::vector<TopWindow> WinServerWindows::Of(uint32_t pid) {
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
      if (Read(w, pid, t)) found.push_back(std::move(t));
    }
    // Trap: the walk goes from one window to the next, so a window closed
    // meanwhile ends it early, and a box behind it would look gone (and
    // count afresh). Walked to the end, the list is whole.
    if (!last || IsWindow(last)) break;
  }
  return found;
}

}  // namespace zn
