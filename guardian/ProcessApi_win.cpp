#include "guardian/ProcessApi_win.h"

#include <windows.h>

#include "framework/Handle_win.h"

namespace zn {

bool WinProcessApi::Create(const TCreateProcessCall& call, TProcessInformation& info) {
  // The sizes are this platform's own structure sizes (the 32-bit ones are
  // 68 and 12); every other startup field stays zero.
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = call.startupInfo.dwFlags;
  si.wShowWindow = call.startupInfo.wShowWindow;
  SECURITY_ATTRIBUTES processSa{sizeof(SECURITY_ATTRIBUTES), nullptr, call.processAttributes.bInheritHandle};
  SECURITY_ATTRIBUTES threadSa{sizeof(SECURITY_ATTRIBUTES), nullptr, call.threadAttributes.bInheritHandle};
  std::string commandLine = call.commandLine;  // the call may write into it
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(call.applicationName ? call.applicationName->c_str() : nullptr, commandLine.data(),
                      &processSa, &threadSa, call.inheritHandles, call.creationFlags, nullptr,
                      call.currentDirectory ? call.currentDirectory->c_str() : nullptr, &si, &pi))
    return false;
  info.hProcess = pi.hProcess;
  info.hThread = pi.hThread;
  info.dwProcessId = pi.dwProcessId;
  info.dwThreadId = pi.dwThreadId;
  return true;
}

bool WinProcessApi::ExitCode(void* process, uint32_t& code) {
  DWORD c = 0;
  if (!GetExitCodeProcess(process, &c)) return false;
  code = c;
  return true;
}

bool WinProcessApi::Terminate(void* process, uint32_t exitCode) { return TerminateProcess(process, exitCode) != FALSE; }

// Adopted by the owner type, which closes it.
void WinProcessApi::Close(void* handle) { KernelHandle owned(handle); }

uint32_t WinProcessApi::LastError() { return GetLastError(); }

uint64_t WinProcessApi::UptimeMs(void* process) { return ProcessUptimeMs(process); }

uint64_t ProcessUptimeMs(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!process || !GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  uint64_t end = ticks(exited);
  if (end == 0) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    end = ticks(now);
  }
  uint64_t start = ticks(created);
  return end > start ? (end - start) / 10000 : 0;
}

WinProcessApi& WinProcessApi::Instance() {
  static WinProcessApi api;
  return api;
}

}  // namespace zn
