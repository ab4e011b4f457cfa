// Finding the servers that already run from a program file: a process
// snapshot, then each candidate's image path compared with the file's path
// as the platform compares paths.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "framework/Handle_win.h"
#include "framework/Paths_win.h"
#include "process/ProcessApi_win.h"
#include "process/ProcessFacts_win.h"

namespace zn {
namespace {

// What the watch does with a server: wait for it, read its exit code (and
// its times), terminate it. Nothing more is asked of a process we did not
// start.
constexpr DWORD kWatchRights = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE;

std::wstring FileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The wide call on purpose: the ANSI one counts its buffer in bytes, which a
// GBK path of MAX_PATH characters overruns, and it cannot give a name with
// characters outside the code page at all.
std::wstring ImagePath(HANDLE process) {
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
  path.resize(size);
  return path;
}

uint64_t CreationTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

}  // namespace

std::vector<TRunningProcess> WinProcessApi::RunningFrom(const std::string& programPath) {
  std::vector<TRunningProcess> found;
  const std::wstring own = ResolvedPath(WidePath(programPath));
  if (own.empty()) return found;
  // The snapshot's name is only a sift, so not every process is opened; a
  // server started through the file's short name carries that one.
  const std::wstring ownName = FileName(own);
  std::wstring ownShortName = ownName;
  // A short form may be longer than the long one ("a b" is "AB~1"): asked
  // for its size first, which counts the terminating zero.
  if (const DWORD size = GetShortPathNameW(own.c_str(), nullptr, 0)) {
    std::wstring shortForm(size, L'\0');
    const DWORD n = GetShortPathNameW(own.c_str(), shortForm.data(), size);
    if (n && n < size) ownShortName = FileName(shortForm.substr(0, n));
  }

  // The trap of this call: it fails with INVALID_HANDLE_VALUE, not null.
  const HANDLE taken = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  KernelHandle snapshot(taken == INVALID_HANDLE_VALUE ? nullptr : taken);
  if (!snapshot) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    const std::wstring name = entry.szExeFile;
    if (entry.th32ProcessID == 0 || entry.th32ProcessID == GetCurrentProcessId() ||
        !(SameResolvedPath(name, ownName) || SameResolvedPath(name, ownShortName)))
      continue;
    // Gone since the snapshot, or not ours to watch: either way not taken.
    KernelHandle process(OpenProcess(kWatchRights, FALSE, entry.th32ProcessID));
    if (!process) continue;
    // Decided on the open handle, never on the snapshot's entry: by now the
    // id may belong to another process.
    if (WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT && SameResolvedPath(ResolvedPath(ImagePath(process.get())), own)) {
      const uint64_t createdAt = CreationTime(process.get());
      found.push_back({.hProcess = process.release(), .dwProcessId = entry.th32ProcessID, .createdAt = createdAt});
    }
  }
  if (found.empty()) return found;
  // One list of threads for every candidate: they are few, the system's threads many.
  const std::map<DWORD, std::vector<DWORD>> threads = ThreadsByProcess();
  for (TRunningProcess& p : found) {
    const auto own = threads.find(p.dwProcessId);
    ReadProcessFacts(p.hProcess, own == threads.end() ? std::vector<DWORD>{} : own->second, p);
  }
  return found;
}

}  // namespace zn
