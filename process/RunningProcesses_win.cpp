// Finding the servers that already run from a program file: the system's
// list of processes, then each candidate's image path compared with the
// file's path as the platform compares paths.
#include <windows.h>
#include <winternl.h>

#include <algorithm>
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

struct NamedProcess {
  DWORD pid = 0;
  std::wstring name;  // the image file's name alone, without its folder
};

// Every process's id and image name, from one read of the list the system
// keeps. The snapshot walked entry by entry asks the system again for every
// process (three times as long under Wine with a handful of processes, and
// more with many), and this runs before every launch. Looked up, not
// imported: the program imports nothing from ntdll. An empty list when the
// system gives none, which the caller takes for "nothing running".
std::vector<NamedProcess> RunningProcesses() {
  using QuerySystemInformation = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
  static const auto query = reinterpret_cast<QuerySystemInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  constexpr NTSTATUS kLengthMismatch = static_cast<NTSTATUS>(0xC0000004);
  std::vector<NamedProcess> out;
  if (!query) return out;
  // Aligned as the entries are, and grown while processes come and go.
  std::vector<ULONGLONG> buffer(4 * 1024);
  for (;;) {
    ULONG needed = 0;
    const ULONG bytes = static_cast<ULONG>(buffer.size() * sizeof(ULONGLONG));
    const NTSTATUS status = query(SystemProcessInformation, buffer.data(), bytes, &needed);
    if (NT_SUCCESS(status)) break;
    if (status != kLengthMismatch || bytes >= (64u << 20)) return out;
    buffer.resize(std::max<size_t>(buffer.size() * 2, needed / sizeof(ULONGLONG) + 4096));
  }
  for (const char* at = reinterpret_cast<const char*>(buffer.data());;) {
    const auto* entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(at);
    if (entry->ImageName.Buffer)
      out.push_back({static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(entry->UniqueProcessId)),
                     std::wstring(entry->ImageName.Buffer, entry->ImageName.Length / sizeof(wchar_t))});
    if (!entry->NextEntryOffset) break;
    at += entry->NextEntryOffset;
  }
  return out;
}

}  // namespace

std::vector<TRunningProcess> WinProcessApi::RunningFrom(const std::string& programPath) {
  std::vector<TRunningProcess> found;
  const std::wstring own = ResolvedPath(WidePath(programPath));
  if (own.empty()) return found;
  // The list's name is only a sift, so not every process is opened; a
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

  for (const NamedProcess& entry : RunningProcesses()) {
    if (entry.pid == 0 || entry.pid == GetCurrentProcessId() ||
        !(SameResolvedPath(entry.name, ownName) || SameResolvedPath(entry.name, ownShortName)))
      continue;
    // Gone since the list was read, or not ours to watch: either way not taken.
    KernelHandle process(OpenProcess(kWatchRights, FALSE, entry.pid));
    if (!process) continue;
    // Decided on the open handle, never on the list's entry: by now the id
    // may belong to another process.
    if (WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT && SameResolvedPath(ResolvedPath(ImagePath(process.get())), own)) {
      const uint64_t createdAt = CreationTime(process.get());
      found.push_back({.hProcess = process.release(), .dwProcessId = entry.pid, .createdAt = createdAt});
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
