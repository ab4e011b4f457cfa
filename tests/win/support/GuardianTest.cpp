#include "support/GuardianTest.h"

#include <cstdio>
#include <cstdlib>

#include "framework/Handle_win.h"
#include "guardian/ServiceIdentity.h"
#include "settings/ServerCFG.h"
#include "support/EventLogReader.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

namespace gt {

namespace {

using zn::KernelHandle;
using zn::kServiceName;
using zn::ServiceHandle;

// Takes the text after the first "name=" up to the next '|' or the line's end. An absent field
// gives an empty string, which the number conversions in Launches turn into 0.
std::string Field(const std::string& line, const std::string& name) {
  size_t at = line.find(name + "=");
  if (at == std::string::npos) return {};
  at += name.size() + 1;
  size_t end = line.find('|', at);
  return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}
}  // namespace

std::vector<Launch> Launches(const std::string& folder) {
  std::vector<Launch> out;
  std::string log = wt::ReadFile(folder + "HLDS.LOG");
  size_t pos = 0;
  for (size_t end; (end = log.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
    std::string line = log.substr(pos, end - pos);
    Launch l;
    l.pid = strtoul(Field(line, "pid").c_str(), nullptr, 10);
    // cmd may hold '|' of its own; it runs up to the last "|cwd=".
    size_t c = line.find("|cmd="), w = line.rfind("|cwd=");
    if (c != std::string::npos && w != std::string::npos && w > c) l.cmd = line.substr(c + 5, w - c - 5);
    l.cwd = Field(line.substr(w == std::string::npos ? 0 : w + 1), "cwd");
    l.flags = strtoul(Field(line, "flags").c_str(), nullptr, 16);
    l.show = strtoul(Field(line, "show").c_str(), nullptr, 10);
    l.created = strtoull(Field(line, "created").c_str(), nullptr, 16);
    // After the command line, which may hold such words of its own.
    const std::string after = line.substr(w == std::string::npos ? 0 : w + 1);
    l.began = strtoull(Field(after, "began").c_str(), nullptr, 16);
    l.affinity = strtoull(Field(after, "affinity").c_str(), nullptr, 16);
    l.system = strtoull(Field(after, "system").c_str(), nullptr, 16);
    l.priority = strtoul(Field(after, "priority").c_str(), nullptr, 16);
    out.push_back(l);
  }
  return out;
}

DWORD ServiceState() { return wt::ServiceState(kServiceName); }

DWORD GuardianPid() {
  ServiceHandle scm(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!scm) return 0;
  ServiceHandle s(OpenServiceA(scm.get(), kServiceName, SERVICE_QUERY_STATUS));
  if (!s) return 0;
  SERVICE_STATUS_PROCESS st{};
  DWORD needed = 0;
  if (QueryServiceStatusEx(s.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&st), sizeof st, &needed) &&
      st.dwCurrentState != SERVICE_STOPPED)
    return st.dwProcessId;
  return 0;
}

bool StopGuardian() { return wt::StopService(kServiceName); }

bool StartGuardian() {
  ServiceHandle scm(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  ServiceHandle s(OpenServiceA(scm.get(), kServiceName, SERVICE_START));
  if (!s) return false;
  // The manager answers 1359 when the system could not create the service's
  // process, which happens now and then on a loaded machine: that one refusal,
  // and no other, is tried again, and the test's output says so.
  constexpr int kTries = 4;
  for (int attempt = 1;; ++attempt) {
    if (StartServiceA(s.get(), 0, nullptr)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == kTries) {
      SetLastError(error);
      return false;
    }
    std::printf("[ note ] the service manager refused the start with error 1359; trying again (%d of %d)\n",
                attempt + 1, kTries);
    std::fflush(stdout);
    Sleep(1000);
  }
}

namespace {

const char* StateName(DWORD state) {
  switch (state) {
    case 0: return "no service";
    case SERVICE_STOPPED: return "stopped";
    case SERVICE_START_PENDING: return "starting";
    case SERVICE_STOP_PENDING: return "stopping";
    case SERVICE_RUNNING: return "running";
    case SERVICE_CONTINUE_PENDING: return "continuing";
    case SERVICE_PAUSE_PENDING: return "pausing";
    case SERVICE_PAUSED: return "paused";
  }
  return "unknown";
}

// The last entries of the guardian's record, one a line.
std::string RecordTail(size_t n) {
  const std::vector<wt::LoggedEvent> events = wt::ReadLoggedEvents();
  std::string out;
  for (size_t i = events.size() > n ? events.size() - n : 0; i < events.size(); ++i) {
    out += "    entry " + std::to_string(events[i].id & 0xFFFF) + ":";
    for (const std::string& text : events[i].strings) out += " | " + text;
    out += "\n";
  }
  return out.empty() ? "    (no entries read)\n" : out;
}

}  // namespace

void PrintGuardianState(const std::string& what) {
  std::printf("[ state ] %s: the service is %s (exit code %lu), the guardian's process %lu; its record's last entries:\n%s",
              what.c_str(), StateName(ServiceState()), wt::ServiceExitCode(kServiceName), GuardianPid(),
              RecordTail(8).c_str());
  std::fflush(stdout);
}

bool InstallGuardian(const std::string& exe) {
  const DWORD code = wt::Run("\"" + exe + "\" /Install", 120000);
  if (code != 0) {
    PrintGuardianState("\"" + exe + "\" /Install ended with " + std::to_string(static_cast<long>(code)));
    return false;
  }
  // The manager starts the service's process before it reports running: as
  // long as a loaded machine needs for that.
  if (wt::WaitFor([] { return ServiceState() == SERVICE_RUNNING; }, 60000)) return true;
  PrintGuardianState("after \"" + exe + "\" /Install the service never reported running");
  return false;
}

bool UninstallGuardian(const std::string& exe) {
  const DWORD code = wt::Run("\"" + exe + "\" /UnInstall", 120000);
  if (code == 0) return true;
  PrintGuardianState("\"" + exe + "\" /UnInstall ended with " + std::to_string(static_cast<long>(code)));
  return false;
}

// By the process object, not the exit code: a server may end with 259.
bool Alive(DWORD pid) {
  KernelHandle h(OpenProcess(SYNCHRONIZE, FALSE, pid));
  return h && WaitForSingleObject(h.get(), 0) == WAIT_TIMEOUT;
}

DWORD ExitCodeOf(DWORD pid) {
  KernelHandle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  // A process that still runs reads as STILL_ACTIVE (259) here, so ask Alive whether it has ended.
  DWORD code = static_cast<DWORD>(-1);
  if (h) GetExitCodeProcess(h.get(), &code);
  return code;
}

bool Kill(DWORD pid, UINT code) {
  KernelHandle h(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
  return h && TerminateProcess(h.get(), code) && WaitForSingleObject(h.get(), 60000) == WAIT_OBJECT_0;
}

void SetKey(const std::string& iniPath, const char* key, const std::string& value) {
  WritePrivateProfileStringA(zn::kSection, key, value.c_str(), iniPath.c_str());
}

std::vector<Launch> WaitForLaunches(const std::string& folder, size_t n, DWORD timeoutMs) {
  std::vector<Launch> l;
  if (!wt::WaitFor([&] { return (l = Launches(folder)).size() >= n; }, timeoutMs)) PrintLaunches(folder, n, timeoutMs);
  return l;
}

void PrintLaunches(const std::string& folder, size_t n, DWORD timeoutMs) {
  const std::string log = wt::ReadFile(folder + "HLDS.LOG");
  std::printf("[ state ] %zu launches of %s wanted within %lu ms; its HLDS.LOG holds %zu:\n%s\n",
              n, folder.c_str(), timeoutMs, Launches(folder).size(), log.empty() ? "    (empty or absent)" : log.c_str());
  PrintGuardianState("meanwhile");
}

void KillAll(const std::string& folder) {
  // The guardian goes first, as it would start a new server in place of one killed below.
  if (DWORD g = GuardianPid()) Kill(g);
  for (const Launch& l : Launches(folder))
    if (Alive(l.pid)) Kill(l.pid);
}

GuardianFolder::GuardianFolder(const std::string& name, bool withServer)
    : dir(wt::MakeFolder(name)), exe(wt::InstallProgram(dir, withServer)) {}

bool GuardianFolder::Install(const std::string& program) {
  installed_.push_back(program);
  return InstallGuardian(program);
}

GuardianFolder::~GuardianFolder() {
  for (auto it = installed_.rbegin(); it != installed_.rend(); ++it) UninstallGuardian(*it);
  // Catches a service installed without Install, which installed_ does not list; state 0 means
  // there is none to open.
  if (ServiceState() != 0) UninstallGuardian(exe);
  KillAll(dir);
}

bool HasVisibleWindow(DWORD pid) {
  for (HWND w : wt::WindowsOf(pid))
    if (IsWindowVisible(w)) return true;
  return false;
}

}  // namespace gt
