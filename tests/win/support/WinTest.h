#pragma once
// Helpers for the Windows tests that drive the real Zenthrop.exe under Wine.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/Handle_win.h"

namespace wt {

// Folder of the running test program (the build's bin folder, with Zenthrop.exe
// and the stand-in HLDS.EXE beside it), with a trailing backslash.
std::string BinFolder();

// A fresh folder under C:\ with the given name (GBK), emptied first; ends in '\'.
std::string MakeFolder(const std::string& name);

// Copies Zenthrop.exe (and optionally the stand-in as HLDS.EXE) into folder.
std::string InstallProgram(const std::string& folder, bool withServer = true);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Whether this user is refused a write to a read-only file in folder, as an
// operator without the rights is. Root writes read-only files all the same,
// so a test that needs the refusal runs through tests/wine/run-unprivileged.sh.
bool ReadOnlyWriteRefused(const std::string& folder);

// Gives a file or folder the protected list of an SDDL text, as an
// administrator would with icacls (the plain call: Wine's
// SetNamedSecurityInfoA stores nothing); false when it was not set.
bool SetList(const std::string& path, const char* sddl);

// A started program; owns its process handle, so it is move-only.
struct Process {
  zn::KernelHandle process;
  zn::KernelHandle thread;  // its first thread, for one started suspended
  DWORD pid = 0;
  // Why it could not be started (the command, the error and its words);
  // empty once it was.
  std::string failure;
  // Waits up to timeout; returns the exit code, or STILL_ACTIVE on timeout.
  DWORD Wait(DWORD timeoutMs);
  void Kill();
};

// How a process is created: its current folder (the test's own when empty),
// the creation flags (CREATE_SUSPENDED ...), and, when given, the standard
// handles it inherits.
struct StartOptions {
  std::string folder;
  DWORD flags = 0;
  const STARTUPINFOA* startup = nullptr;
};

// Every process a test starts goes through here. A refusal of the system's
// own (its internal error 1359, its memory or resources, as a loaded machine
// gives now and then) is tried again a few times and said in the output;
// one that stays, and any other, is printed with the command and the error
// in words, and left in failure.
Process StartProcess(const std::string& commandLine, const StartOptions& options = {});

// Starts commandLine (used as given, first token the program) in folder.
Process Start(const std::string& commandLine, const std::string& folder = "");

// Runs and waits; returns the exit code (STILL_ACTIVE after the timeout, and
// the process is killed; -1 when it could not be started, and the output
// says why).
DWORD Run(const std::string& commandLine, DWORD timeoutMs = 30000);

// What a program wrote and how it ended.
struct Captured {
  DWORD code = STILL_ACTIVE;
  std::string out;
  std::string err;
};

// Runs a command line with its standard output on a pipe, as a shell that
// redirects it would: its standard error on a pipe of its own when
// separateError (left in err), else on the same one (in out, as 2>&1).
Captured RunCaptured(const std::string& commandLine, bool separateError);

// Starts the socket library once for the process; whether it started.
bool SocketsStarted();

// Polls pred every 20 ms until it holds or the timeout passes.
bool WaitFor(const std::function<bool()>& pred, DWORD timeoutMs);

// Top-level windows of a process, visible or not.
std::vector<HWND> WindowsOf(DWORD pid);
// A visible top-level window of pid with this caption (and class, if given).
HWND FindWindowOf(DWORD pid, const std::string& caption, const char* className = nullptr);
// A child control of parent with this exact text, searched through all descendants.
HWND FindChild(HWND parent, const std::string& text, const char* className = nullptr);

std::string WindowText(HWND w);

// A message box of pid ("#32770" with the given caption): its text (the static
// with id 0xFFFF); empty when none shows up within the timeout.
HWND WaitForMessageBox(DWORD pid, const std::string& caption, DWORD timeoutMs);
std::string MessageBoxText(HWND box);
// Closes the message box by its OK button.
void CloseMessageBox(HWND box);

// Presses a button as a click would, without waiting for the handler.
void Click(HWND button);

}  // namespace wt
