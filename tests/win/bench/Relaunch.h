#pragma once
// What the benchmarks that run the guardian's tick in their own process
// share: a host without a service around it, the settings file as an install
// writes it, and the yardstick of a relaunch, a bare start of the same program.
#include <windows.h>

#include <string>
#include <vector>

#include "bench/Timing.h"
#include "guardian/GuardianHost.h"
#include "guardian/ServerProgram.h"
#include "process/ProcessApi_win.h"
#include "settings/SettingsKeys.h"
#include "support/GuardianTest.h"

namespace bench {

// The guardian's host minus the service: never stopping, no request loop,
// no timer, nothing to remove. Processes and settings are the benchmark's.
class HostWithoutService : public zn::IGuardianHost {
 public:
  bool StopRequested() override { return false; }
  void MarkStopped() override {}
  bool ServiceThreadAlive() override { return false; }
  void ServeRequests() override {}
  void SetWatchTimer(bool) override {}
  void RemoveOwnService() override {}
};

// All six keys, as /Install leaves them, in dir's ZNTP.INI; its path.
inline std::string WriteInstalledSettings(const std::string& dir) {
  const std::string ini = dir + zn::kSettingsFileName;
  gt::SetKey(ini, zn::kKeyServerPath, dir);
  gt::SetKey(ini, zn::kKeyServerParams, zn::kDefaultServerParams);
  gt::SetKey(ini, zn::kKeyAutoRetry, "0");
  gt::SetKey(ini, zn::kKeyRetryCount, "3");
  gt::SetKey(ini, zn::kKeyStartServer, "1");
  gt::SetKey(ini, zn::kKeyHideWindow, "1");
  return ini;
}

// The creation the guardian makes, of the stand-in in dir (a folder of its
// own, so no guardian finds it running from its file), with the guardian's
// arguments and a port of its own: ms from just before the call to the new
// process's first instruction, or -1. The process is ended again.
inline double BareStartMs(const std::string& dir) {
  const size_t before = gt::Launches(dir).size();
  zn::TCreateProcessCall call;
  call.startupInfo.dwFlags = zn::kStartfUseShowWindow;
  call.startupInfo.wShowWindow = zn::kSwHide;
  call.processAttributes = {false, true};
  call.threadAttributes = {false, true};
  call.creationFlags = zn::kCreateDefaultErrorMode;
  call.commandLine = zn::ServerCommandLine(dir, "-game cstrike -port 27115 -nomaster -insecure +map de_dust2");
  call.currentDirectory = dir;
  zn::TProcessInformation created;
  const LONGLONG t0 = Now();
  if (!zn::WinProcessApi::Instance().Create(call, created)) return -1;
  const std::vector<gt::Launch> l = gt::WaitForLaunches(dir, before + 1, 10000);
  const double ms = l.size() > before && l.back().began ? Ms(static_cast<LONGLONG>(l.back().began) - t0) : -1;
  HANDLE process = static_cast<HANDLE>(created.hProcess);
  TerminateProcess(process, 0);
  WaitForSingleObject(process, 5000);
  CloseHandle(static_cast<HANDLE>(created.hThread));
  CloseHandle(process);
  return ms;
}

}  // namespace bench
