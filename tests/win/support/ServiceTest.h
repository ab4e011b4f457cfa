#pragma once
// Helpers for Windows tests that look at the real service control manager.
#include <windows.h>

#include <string>

namespace wt {

struct ServiceConfig {
  bool found = false;
  DWORD serviceType = 0;
  DWORD startType = 0;
  DWORD errorControl = 0;
  std::string binaryPath;
  std::string displayName;
  std::string account;
  std::string dependencies;  // first entry only
  std::string group;
};

// QueryServiceConfigA of the named service.
ServiceConfig QueryConfig(const std::string& name);

// Current state (SERVICE_RUNNING ...), or 0 when the service does not open.
DWORD ServiceState(const std::string& name);
// The exit code the service last reported.
DWORD ServiceExitCode(const std::string& name);
bool ServiceExists(const std::string& name);
bool WaitForServiceState(const std::string& name, DWORD state, DWORD timeoutMs);
bool WaitForServiceGone(const std::string& name, DWORD timeoutMs);

// The process id the service runs in; 0 while it is stopped or absent.
DWORD ServiceProcessId(const std::string& name);

// Sends the stop control; true when the manager accepted it.
bool StopService(const std::string& name);

// Registers a service directly (demand start, not started).
bool CreateTestService(const std::string& name, const std::string& displayName, const std::string& commandLine);

// Stops (if running) and deletes the service and waits until it is gone, so
// the next test starts with a clean manager.
void RemoveService(const std::string& name);

// Runs a command line to its end and watches it: its exit code, and whether
// any of its top-level windows became visible meanwhile.
struct SilentRun {
  DWORD exitCode = static_cast<DWORD>(-1);
  bool showedWindow = false;
};
SilentRun RunWatched(const std::string& commandLine, DWORD timeoutMs = 30000);

}  // namespace wt
