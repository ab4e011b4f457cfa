#include "guardian/WinProcessApi.h"

#include <windows.h>

#include "guardian/EventLogWin.h"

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

void WinProcessApi::Close(void* handle) { CloseHandle(handle); }

uint32_t WinProcessApi::LastError() { return GetLastError(); }

uint64_t WinProcessApi::UptimeMs(void* process) { return ProcessUptimeMs(process); }

WinProcessApi& WinProcessApi::Instance() {
  static WinProcessApi api;
  return api;
}

}  // namespace zn
