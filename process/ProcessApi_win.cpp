#include "process/ProcessApi_win.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "framework/Handle_win.h"

namespace zn {

namespace {

// The attribute list that limits inheritance to the given handles, and the
// marks that make them inheritable, both undone when it goes.
class InheritOnly {
 public:
  explicit InheritOnly(const std::vector<void*>& handles) : handles_(handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    // The platform refuses a list naming a handle that is not inheritable.
    for (void* h : handles_) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    ok_ = UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                    handles_.size() * sizeof(HANDLE), nullptr, nullptr) != FALSE;
  }
  ~InheritOnly() {
    // Inheritable no longer: a later launch cannot hand them on by mistake.
    for (void* h : handles_) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST List() const { return ok_ ? list_ : nullptr; }

 private:
  std::vector<void*> handles_;  // the list must outlive the call
  std::vector<unsigned char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  bool ok_ = false;
};

// The platform's classes are the rule's.
static_assert(kIdlePriority == IDLE_PRIORITY_CLASS);
static_assert(kBelowNormalPriority == BELOW_NORMAL_PRIORITY_CLASS);
static_assert(kNormalPriority == NORMAL_PRIORITY_CLASS);
static_assert(kAboveNormalPriority == ABOVE_NORMAL_PRIORITY_CLASS);
static_assert(kHighPriority == HIGH_PRIORITY_CLASS);

// Gives a process created suspended its placement and lets it run, unless
// the caller wanted it suspended. A core or class the platform refuses is
// left as it was: the server runs all the same. Only a process that cannot be
// let run fails the creation: it would be held for ever doing nothing.
bool Place(const PROCESS_INFORMATION& pi, const TPlacement& placement, bool keepSuspended) {
  if (placement.affinity) SetProcessAffinityMask(pi.hProcess, static_cast<DWORD_PTR>(*placement.affinity));
  if (placement.priorityClass) SetPriorityClass(pi.hProcess, *placement.priorityClass);
  if (keepSuspended || ResumeThread(pi.hThread) != static_cast<DWORD>(-1)) return true;
  const DWORD error = GetLastError();
  TerminateProcess(pi.hProcess, 0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  SetLastError(error);
  return false;
}

}  // namespace

bool WinProcessApi::Create(const TCreateProcessCall& call, TProcessInformation& info) {
  // The sizes are this platform's own structure sizes (the 32-bit ones are
  // 68 and 12); every other startup field stays zero.
  STARTUPINFOEXA six{};
  STARTUPINFOA& si = six.StartupInfo;
  si.cb = sizeof si;
  si.dwFlags = call.startupInfo.dwFlags;
  si.wShowWindow = call.startupInfo.wShowWindow;
  if (call.stdHandles) {
    si.dwFlags |= STARTF_USESTDHANDLES;
    si.hStdInput = call.stdHandles->input;
    si.hStdOutput = call.stdHandles->output;
    si.hStdError = call.stdHandles->error;
  }
  SECURITY_ATTRIBUTES processSa{sizeof(SECURITY_ATTRIBUTES), nullptr, call.processAttributes.bInheritHandle};
  SECURITY_ATTRIBUTES threadSa{sizeof(SECURITY_ATTRIBUTES), nullptr, call.threadAttributes.bInheritHandle};
  std::string commandLine = call.commandLine;  // the call may write into it
  BOOL inherit = call.inheritHandles;
  DWORD flags = call.creationFlags;
  std::optional<InheritOnly> only;
  if (!call.inheritOnly.empty()) {
    only.emplace(call.inheritOnly);
    // Never blanket inheritance in its place: without the list, no launch.
    if (!only->List()) return false;
    si.cb = sizeof six;
    six.lpAttributeList = only->List();
    inherit = TRUE;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  const bool keepSuspended = (flags & CREATE_SUSPENDED) != 0;
  if (call.placement.Any()) flags |= CREATE_SUSPENDED;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(call.applicationName ? call.applicationName->c_str() : nullptr, commandLine.data(),
                      &processSa, &threadSa, inherit, flags, nullptr,
                      call.currentDirectory ? call.currentDirectory->c_str() : nullptr, &si, &pi))
    return false;
  if (call.placement.Any() && !Place(pi, call.placement, keepSuspended)) return false;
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

uint64_t WinProcessApi::SystemCores() {
  DWORD_PTR own = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &own, &system) || system == 0) return ~uint64_t{0};
  return system;
}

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
