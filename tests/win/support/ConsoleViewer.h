#pragma once
// The console viewer ("Zenthrop /Console") as a test drives it: started as
// its own process, read and typed into through its own controls.
#include <windows.h>

#include <string>

#include "support/WinTest.h"
#include "window/ConsoleView.h"

namespace wt {

struct ConsoleViewer {
  Process process;
  HWND window = nullptr;

  // Starts the viewer of the copy in dir and waits for its window.
  bool Open(const std::string& exe, const std::string& dir, int instance = 1) {
    process = Start("\"" + exe + "\" /Console", dir);
    return WaitFor([&] { return (window = FindWindowOf(process.pid, zn::ConsoleCaption(instance))) != nullptr; },
                   20000);
  }
  ~ConsoleViewer() {
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    if (process.Wait(5000) == STILL_ACTIVE) process.Kill();
  }
  HWND Control(zn::ConsoleControl c) const { return GetDlgItem(window, zn::ConsoleControlId(c)); }
  std::string Screen() const { return WindowText(Control(zn::ConsoleControl::Screen)); }
  std::string Status() const { return WindowText(Control(zn::ConsoleControl::Status)); }
  std::string Input() const { return WindowText(Control(zn::ConsoleControl::Input)); }
  void SetInput(const std::string& line) const {
    SendMessageA(Control(zn::ConsoleControl::Input), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  // Enter, as the Send button takes it.
  void Send() const { Click(Control(zn::ConsoleControl::Send)); }
  void Type(const std::string& line) const {
    SetInput(line);
    Send();
  }
  bool Shows(const std::string& text, DWORD ms) const {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; }, ms);
  }
  bool Says(const std::string& note, DWORD ms) const {
    return WaitFor([&] { return Status() == note; }, ms);
  }
};

}  // namespace wt
