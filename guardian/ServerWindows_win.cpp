#include "guardian/ServerWindows_win.h"

#include <windows.h>

namespace zn {
namespace {

// Message-box texts longer than this are cut by the rule anyway.
constexpr int kMaxTextChars = 4096;

// The text the system keeps for a window. Trap: GetWindowText would send
// WM_GETTEXT to a window of our own process and, worse, SendMessage would
// wait on the server's thread, which is exactly the thread a held-up or hung
// server no longer runs; InternalGetWindowText only reads the stored text.
std::string StoredText(HWND w) {
  std::wstring wide(kMaxTextChars, L'\0');
  const int n = InternalGetWindowText(w, wide.data(), kMaxTextChars);
  if (n <= 0) return std::string();
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), n, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string ClassOf(HWND w) {
  char name[64];
  const int n = GetClassNameA(w, name, sizeof name);
  return std::string(name, n > 0 ? static_cast<size_t>(n) : 0);
}

struct Search {
  DWORD pid;
  std::vector<TopWindow> found;
};

// Reads a window only as far as it takes to rule it out: another process's
// window is left at its owner, a window of the server's of another class at
// its class. Nothing is ever sent to a window, so a server that does not
// run its message loop cannot hold up the tick.
BOOL CALLBACK Visit(HWND w, LPARAM param) {
  Search& s = *reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner != s.pid) return TRUE;
  TopWindow t;
  t.id = reinterpret_cast<uintptr_t>(w);
  t.pid = owner;
  t.className = ClassOf(w);
  if (t.className != kDialogClass) return TRUE;
  // A box's text control is a static one; an edit or a button of that id
  // makes some other dialog.
  const HWND text = GetDlgItem(w, kBoxTextId);
  t.hasBoxText = text && lstrcmpiA(ClassOf(text).c_str(), "Static") == 0;
  if (!IsMessageBoxOf(t, s.pid)) return TRUE;
  t.caption = StoredText(w);
  t.text = StoredText(text);
  s.found.push_back(std::move(t));
  return TRUE;
}

}  // namespace

std::vector<TopWindow> WinServerWindows::Of(uint32_t pid) {
  Search s{pid, {}};
  if (pid != 0) EnumWindows(Visit, reinterpret_cast<LPARAM>(&s));
  return std::move(s.found);
}

}  // namespace zn
