#pragma once
// The message boxes the stand-in shows as a held-up server, looked for as an
// operator's tool would: by process, class and the box's text control,
// visible or not (a hidden server's box is still a box).
#include <windows.h>

#include <string>
#include <thread>

#include "support/WinTest.h"

namespace wt {

inline constexpr char kFatalCaption[] = "Fatal error - Dedicated server";

inline HWND BoxOf(DWORD pid) {
  for (HWND w : WindowsOf(pid)) {
    char name[16] = {};
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) == "#32770" && GetDlgItem(w, 0xFFFF)) return w;
  }
  return nullptr;
}

// The box of pid once it is there, with when it was first seen.
inline HWND WaitForBoxOf(DWORD pid, DWORD timeoutMs, ULONGLONG* seenAt = nullptr) {
  HWND box = nullptr;
  WaitFor([&] { return (box = BoxOf(pid)) != nullptr; }, timeoutMs);
  if (seenAt) *seenAt = GetTickCount64();
  return box;
}

// A message box of this process on a thread of its own, closed at the end
// (also when a failed assertion ends the test early).
class OwnBox {
 public:
  OwnBox(std::string caption, std::string text, UINT type = MB_OK | MB_ICONERROR)
      : thread_([caption, text, type] { MessageBoxA(nullptr, text.c_str(), caption.c_str(), type); }) {}
  ~OwnBox() {
    if (HWND box = WaitForBoxOf(GetCurrentProcessId(), 5000)) CloseMessageBox(box);
    thread_.join();
  }
  OwnBox(const OwnBox&) = delete;
  OwnBox& operator=(const OwnBox&) = delete;

 private:
  std::thread thread_;
};

// The stand-in started by hand from folder, not by a guardian; killed at the
// end, so a failed assertion leaves no server behind in the prefix.
struct StandInByHand {
  Process p;
  explicit StandInByHand(const std::string& folder) : p(Start("\"" + folder + "HLDS.EXE\" -port 0", folder)) {}
  ~StandInByHand() { p.Kill(); }
};

}  // namespace wt
