#include "support/ServiceTest.h"

#include <cstdio>
#include <vector>

#include "framework/Handle_win.h"
#include "support/WinTest.h"

namespace wt {
namespace {

using Sc = zn::ServiceHandle;

// When the manager does not open, the null handle makes the next service call fail as well, so
// callers test just the service handle.
Sc Manager() { return Sc(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)); }

}  // namespace

ServiceConfig QueryConfig(const std::string& name) {
  ServiceConfig out;
  Sc scm = Manager();
  Sc svc(OpenServiceA(scm.get(), name.c_str(), SERVICE_QUERY_CONFIG));
  if (!svc.get()) return out;
  DWORD needed = 0;
  // This call is meant to fail: without a buffer it only reports the size needed for the structure
  // and its strings.
  QueryServiceConfigA(svc.get(), nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  if (!QueryServiceConfigA(svc.get(), config, needed, &needed)) return out;
  out.found = true;
  out.serviceType = config->dwServiceType;
  out.startType = config->dwStartType;
  out.errorControl = config->dwErrorControl;
  // The pointers lead into buffer, so the texts are copied out before it goes; a null one becomes
  // empty.
  auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
  out.binaryPath = text(config->lpBinaryPathName);
  out.displayName = text(config->lpDisplayName);
  out.account = text(config->lpServiceStartName);
  out.dependencies = text(config->lpDependencies);
  out.group = text(config->lpLoadOrderGroup);
  return out;
}

static bool Status(const std::string& name, SERVICE_STATUS& status) {
  Sc scm = Manager();
  Sc svc(OpenServiceA(scm.get(), name.c_str(), SERVICE_QUERY_STATUS));
  return svc && QueryServiceStatus(svc.get(), &status);
}

DWORD ServiceState(const std::string& name) {
  SERVICE_STATUS status{};
  // 0 is free to mean "does not open", as the real states begin at SERVICE_STOPPED, which is 1.
  return Status(name, status) ? status.dwCurrentState : 0;
}

DWORD ServiceExitCode(const std::string& name) {
  SERVICE_STATUS status{};
  return Status(name, status) ? status.dwWin32ExitCode : static_cast<DWORD>(-1);
}

bool ServiceExists(const std::string& name) {
  Sc scm = Manager();
  Sc svc(OpenServiceA(scm.get(), name.c_str(), SERVICE_QUERY_STATUS));
  return static_cast<bool>(svc);
}

bool WaitForServiceState(const std::string& name, DWORD state, DWORD timeoutMs) {
  if (WaitFor([&] { return ServiceState(name) == state; }, timeoutMs)) return true;
  std::printf("[ state ] %s did not reach state %lu within %lu ms: it is in %lu (exit code %lu)\n", name.c_str(), state,
              timeoutMs, ServiceState(name), ServiceExitCode(name));
  std::fflush(stdout);
  return false;
}

bool WaitForServiceGone(const std::string& name, DWORD timeoutMs) {
  return WaitFor([&] { return !ServiceExists(name); }, timeoutMs);
}

DWORD ServiceProcessId(const std::string& name) {
  Sc scm = Manager();
  Sc svc(OpenServiceA(scm.get(), name.c_str(), SERVICE_QUERY_STATUS));
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!svc || !QueryServiceStatusEx(svc.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                                      &needed))
    return 0;
  return status.dwCurrentState == SERVICE_STOPPED ? 0 : status.dwProcessId;
}

// True means the control was accepted, not that the service has stopped; follow it with
// WaitForServiceState when that matters.
bool StopService(const std::string& name) {
  Sc scm = Manager();
  Sc svc(OpenServiceA(scm.get(), name.c_str(), SERVICE_STOP));
  SERVICE_STATUS status{};
  return svc && ControlService(svc.get(), SERVICE_CONTROL_STOP, &status);
}

bool CreateTestService(const std::string& name, const std::string& displayName, const std::string& commandLine) {
  Sc scm = Manager();
  Sc svc(CreateServiceA(scm.get(), name.c_str(), displayName.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                        SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, commandLine.c_str(), nullptr, nullptr,
                        nullptr, nullptr, nullptr));
  return static_cast<bool>(svc);
}

void RemoveService(const std::string& name) {
  if (!ServiceExists(name)) return;
  DWORD state = ServiceState(name);
  if (state != SERVICE_STOPPED) {
    StopService(name);
    WaitForServiceState(name, SERVICE_STOPPED, 60000);
  }
  {
    Sc scm = Manager();
    Sc svc(OpenServiceA(scm.get(), name.c_str(), DELETE));
    if (svc.get()) DeleteService(svc.get());
  }
  WaitForServiceGone(name, 60000);
}

// An exit code of -1 means the process did not start, and STILL_ACTIVE that it was killed when the
// time ran out.
SilentRun RunWatched(const std::string& commandLine, DWORD timeoutMs) {
  SilentRun run;
  Process p = Start(commandLine);
  if (!p.process) return run;
  DWORD start = GetTickCount();
  for (;;) {
    for (HWND w : WindowsOf(p.pid))
      if (IsWindowVisible(w)) run.showedWindow = true;
    // The 20 ms wait is both the test for the end and the pause between looks at the windows.
    if (WaitForSingleObject(p.process.get(), 20) == WAIT_OBJECT_0) break;
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 it gives
    // 32 ms.
    if (GetTickCount() - start >= timeoutMs) {
      p.Kill();
      run.exitCode = STILL_ACTIVE;
      return run;
    }
  }
  GetExitCodeProcess(p.process.get(), &run.exitCode);
  return run;
}

}  // namespace wt
