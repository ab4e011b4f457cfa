#pragma once
// Drives the real configuration window of a running Zenthrop.exe from the
// test process: controls by their dialog ids, focus and states as the
// window's own thread sees them, the platform's folder picker.
#include <windows.h>

#include <string>

#include "support/WinTest.h"
#include "window/Layout.h"

namespace wt {

// Zenthrop.exe started in interactive mode from its folder, with the form found.
struct Window {
  // Copies the program (and the stand-in server) into C:\<name>\, writes
  // ZNTP.INI there when settings are given (GBK text), starts it, waits for
  // the form. Check form before use.
  explicit Window(const std::string& name, const std::string& settings = "", bool withServer = true);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // Kills a program the test left running.
  ~Window();

  std::string folder;
  Process process;  // initialised in place: a copy would close its handle
  HWND form = nullptr;

  HWND Control(zn::ControlId id) const;
  std::string Text(zn::ControlId id) const { return WindowText(Control(id)); }
  bool Checked(zn::ControlId id) const;
  bool Enabled(zn::ControlId id) const { return IsWindowEnabled(Control(id)) != FALSE; }
  void SetText(zn::ControlId id, const std::string& text) const;
  void Click(zn::ControlId id) const { wt::Click(Control(id)); }

  // The focused window of the form's thread.
  HWND Focus() const;
  bool WaitFocus(zn::ControlId id, DWORD timeoutMs = 5000) const;
  // Posts a key press to the focused control, as the keyboard would deliver it.
  void Key(WPARAM vk) const;
  void AltKey(char letter) const;

  // The process's message box with the application title; null when none.
  HWND WaitMessageBox(DWORD timeoutMs = 5000) const;
  // WM_DPICHANGED as the platform sends it when the form moves to a monitor
  // of another scale (Wine has one scale for all), the suggested frame in
  // the program's own memory; false when it could not be sent.
  bool SendDpiChanged(int dpi, const RECT& suggested) const;
  // Closes the form as the close button does; returns the exit code.
  DWORD Close();
};

// The folder picker (SHBrowseForFolder) of a process, open on screen.
struct FolderPicker {
  HWND dialog = nullptr;
  DWORD pid = 0;

  static FolderPicker Wait(DWORD pid, const std::string& prompt, DWORD timeoutMs = 60000);
  // Text of the tree item that is selected; empty when none is.
  std::string Selected() const;
  // The selection once the picker has stopped moving it (unchanged for
  // 300 ms): it fills its tree while already on screen.
  std::string SettledSelection() const;
  // Selects, as a click in the tree would, the first item the tree holds
  // whose text contains text (a drive shows as "... (C:)"); true once the
  // picker has it selected.
  bool SelectItem(const std::string& text) const;
  void Ok() const;
  void Cancel() const;
  bool WaitClosed(DWORD timeoutMs = 5000) const;
};

}  // namespace wt
