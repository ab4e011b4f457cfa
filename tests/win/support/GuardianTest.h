#pragma once
// Helpers for the end-to-end guardian tests: the service as the service
// control manager sees it, and the stand-in server's record of its starts.
#include <windows.h>

#include <string>
#include <vector>

namespace gt {

// One start of the stand-in server, as it wrote it to HLDS.LOG.
struct Launch {
  DWORD pid = 0;
  std::string cmd;
  std::string cwd;
  DWORD flags = 0;
  unsigned show = 0;
  ULONGLONG created = 0;  // its creation time, a FILETIME
  ULONGLONG began = 0;    // the system time its own code first ran at, a FILETIME
  // Its affinity mask, the host's, and its priority class.
  ULONGLONG affinity = 0, system = 0;
  DWORD priority = 0;
  DWORD seenAt = 0;  // GetTickCount when WatchLaunches first saw it
};

// The complete lines of folder + "HLDS.LOG".
std::vector<Launch> Launches(const std::string& folder);

// Installs the guardian silently ("/Install") and waits until the service
// reports running. False when it never does, and the output says what was
// seen (PrintGuardianState).
bool InstallGuardian(const std::string& exe);
// Removes it silently ("/UnInstall"); waits for the command to finish.
bool UninstallGuardian(const std::string& exe);

// Prints, after what, the service's state and last exit code, the
// guardian's process and the last entries of its record, so a failed step
// can be understood from the output alone.
void PrintGuardianState(const std::string& what);

// The service's current state; 0 when the service cannot be opened.
DWORD ServiceState();
// The service's process id while it runs, else 0.
DWORD GuardianPid();
// Sends the stop control.
bool StopGuardian();
// Starts the registered guardian through the manager; false when refused
// (GetLastError says why). A refusal with 1359 is tried again a few times.
bool StartGuardian();

bool Alive(DWORD pid);
DWORD ExitCodeOf(DWORD pid);  // -1 when it cannot be opened
bool Kill(DWORD pid, UINT code = 1);

// A hand edit of one key in the guardian's section.
void SetKey(const std::string& iniPath, const char* key, const std::string& value);

// Waits until HLDS.LOG holds at least n launches; returns them. When the
// time runs out first, the output shows what was seen (PrintLaunches).
std::vector<Launch> WaitForLaunches(const std::string& folder, size_t n, DWORD timeoutMs);
// Prints folder's HLDS.LOG beside the n launches that were waited for, and
// the guardian's state.
void PrintLaunches(const std::string& folder, size_t n, DWORD timeoutMs);

// Kills every server pid recorded in folder's log and the guardian process,
// so a test leaves nothing behind in its prefix.
void KillAll(const std::string& folder);

// One test's folder with the program in it (and the stand-in server as
// HLDS.EXE, unless told otherwise). Its end removes whatever the test left
// behind, also when a failed assertion ended the test early: the guardian's
// service, the guardian's process and every server launched from the folder,
// so the next test in the same prefix meets none of it.
struct GuardianFolder {
  explicit GuardianFolder(const std::string& name, bool withServer = true);
  ~GuardianFolder();
  GuardianFolder(const GuardianFolder&) = delete;
  GuardianFolder& operator=(const GuardianFolder&) = delete;

  // InstallGuardian for another program file, a renamed copy of the program
  // say. A removal only ever removes the service registered for the very
  // file it runs from, so the folder's end removes each of these by its own
  // file, whether or not the install got as far as a running service.
  bool Install(const std::string& program);

  const std::string dir;
  const std::string exe;

 private:
  std::vector<std::string> installed_;
};

// Visible top-level windows of pid.
bool HasVisibleWindow(DWORD pid);

}  // namespace gt
