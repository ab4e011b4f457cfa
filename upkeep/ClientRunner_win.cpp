#include "upkeep/ClientRunner_win.h"

#include <windows.h>

#include "framework/Handle_win.h"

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
  const HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                               disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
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
  TProcessInformation created;
  if (!processes_.Create(call, created)) {
    r.error = processes_.LastError();
    return r;
  }
  r.started = true;
  KernelHandle process(created.hProcess), thread(created.hThread);
  const HANDLE waits[] = {process.get(), stop_};
  if (WaitForMultipleObjects(stop_ ? 2 : 1, waits, FALSE, limitMs) != WAIT_OBJECT_0) {
    // Hung (a prompt, a network that never answers): ended, and waited for,
    // so its files are let go before anything else touches them.
    r.timedOut = true;
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 10000);
  }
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

void WinClientRunner::RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

}  // namespace zn
