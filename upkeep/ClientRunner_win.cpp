#include "upkeep/ClientRunner_win.h"

#include <windows.h>

#include "framework/Handle_win.h"
#include "upkeep/UpdateFiles_win.h"

namespace zn {
namespace {

constexpr LONGLONG kLogLimit = 1 << 20;

LONGLONG SizeOf(HANDLE file) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(file, &size) ? size.QuadPart : 0;
}

// A handle of the guardian's own, or an inheritable one for the client (the
// call's handle list keeps every other one from it).
HANDLE Opened(const std::string& path, DWORD access, DWORD disposition, bool forTheClient = false) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, forTheClient ? TRUE : FALSE};
  // The log lies in the server folder, which others may write: a link put
  // in its place is refused, not written through as the local system.
  const HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                               disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) == FILE_TYPE_DISK &&
      (!GetFileInformationByHandle(h, &info) ||
       (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))) {
    CloseHandle(h);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return h;
}

}  // namespace

ClientRun WinClientRunner::Run(const std::string& program, const std::string& arguments, const std::string& folder,
                               uint32_t limitMs) {
  ClientRun r;
  {
    // Kept as a log is: one older copy once it has grown past the limit.
    KernelHandle log(Opened(logFile_, GENERIC_READ, OPEN_EXISTING));
    if (log && SizeOf(log.get()) > kLogLimit) {
      log = KernelHandle();
      MoveFileExA(logFile_.c_str(), (logFile_ + ".old").c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
  KernelHandle input(Opened("NUL", GENERIC_READ, OPEN_EXISTING, true));
  KernelHandle output(Opened(logFile_, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, true));
  if (!input || !output) {
    r.error = GetLastError();
    return r;
  }
  const LONGLONG from = SizeOf(output.get());
  TCreateProcessCall call;
  call.applicationName = program;
  call.commandLine = "\"" + program + "\" " + arguments;
  call.currentDirectory = folder;
  call.creationFlags = CREATE_NO_WINDOW | kCreateDefaultErrorMode;
  call.stdHandles = TCreateProcessCall::TStdHandles{input.get(), output.get(), output.get()};
  call.inheritOnly = {input.get(), output.get()};
  // The client and whatever it starts live in a job that ends them all when
  // its last handle closes: at a stop, past the limit, and when the
  // guardian's process dies, so nothing of an install outlives the guardian.
  KernelHandle job(CreateJobObjectA(nullptr, nullptr));
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
      job = KernelHandle();
  }
  // Suspended until it is in the job, so not even its first child escapes.
  call.creationFlags |= CREATE_SUSPENDED;
  TProcessInformation created;
  if (!processes_.Create(call, created)) {
    r.error = processes_.LastError();
    return r;
  }
  r.started = true;
  KernelHandle process(created.hProcess), thread(created.hThread);
  if (job && !AssignProcessToJobObject(job.get(), process.get())) job = KernelHandle();
  ResumeThread(thread.get());
  const HANDLE waits[] = {process.get(), stop_};
  if (WaitForMultipleObjects(stop_ ? 2 : 1, waits, FALSE, limitMs) != WAIT_OBJECT_0) {
    // Hung (a prompt, a network that never answers): ended, and waited for,
    // so its files are let go before anything else touches them.
    r.timedOut = true;
    if (!job || !TerminateJobObject(job.get(), 1)) TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 10000);
  }
  // What it left running of its own (a helper, an updater of itself) ends with it.
  if (job) TerminateJobObject(job.get(), 1);
  DWORD code = 0;
  if (GetExitCodeProcess(process.get(), &code)) r.exitCode = code;
  output = KernelHandle();
  const std::string all = ReadFile(logFile_);
  if (static_cast<LONGLONG>(all.size()) > from) r.output = all.substr(static_cast<size_t>(from));
  return r;
}

std::string WinClientRunner::ReadFile(const std::string& path) {
  std::string text;
  KernelHandle file(Opened(path, GENERIC_READ, OPEN_EXISTING));
  if (!file) return text;
  char buf[8192];
  DWORD got = 0;
  while (text.size() < (16u << 20) && ::ReadFile(file.get(), buf, sizeof buf, &got, nullptr) && got > 0)
    text.append(buf, got);
  return text;
}

void WinClientRunner::RemoveFile(const std::string& folder, const std::string& name) { DeleteBelow(folder, name); }

}  // namespace zn
