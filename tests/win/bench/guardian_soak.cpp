// Soak benchmark: the guardian relaunching a server that exits at once, N
// times (default 1000, about one per second), with the guardian process's
// handle count and private bytes along the way. Prints figures; asserts
// nothing. Run by scripts/soak.sh, not by ctest.
#include <windows.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/GuardianTest.h"
#include "support/WinTest.h"

namespace {

struct Sample {
  size_t relaunches;
  DWORD handles;
  SIZE_T privateBytes;
  SIZE_T workingSet;
  DWORD ms;
};

// Wine answers GetProcessHandleCount and the private figure of
// GetProcessMemoryInfo with 0 for another process, so both come from the
// system-wide lists: every open handle with its owner, and per process its
// committed private memory (PagefileUsage, which Windows also reports as
// PrivateUsage) and working set.
using QuerySystemInformation = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);

QuerySystemInformation Query() {
  return reinterpret_cast<QuerySystemInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
}

bool QueryInto(ULONG cls, std::vector<char>& buf) {
  for (;;) {
    ULONG needed = 0;
    LONG st = Query()(cls, buf.data(), static_cast<ULONG>(buf.size()), &needed);
    if (st == 0) return true;
    if (st != static_cast<LONG>(0xC0000004) || buf.size() > (256u << 20)) return false;  // length mismatch
    buf.resize(buf.size() * 2);
  }
}

struct HandleEntryEx {
  PVOID object;
  ULONG_PTR pid;
  ULONG_PTR handle;
  ACCESS_MASK access;
  USHORT creatorBackTrace;
  USHORT type;
  ULONG attributes;
  ULONG reserved;
};
struct HandleInfoEx {
  ULONG_PTR count;
  ULONG_PTR reserved;
  HandleEntryEx handles[1];
};

struct ProcessEntry {  // SYSTEM_PROCESS_INFORMATION up to the memory counters
  ULONG next;
  ULONG threads;
  LARGE_INTEGER reserved1[3];
  LARGE_INTEGER createTime, userTime, kernelTime;
  UNICODE_STRING imageName;
  LONG basePriority;
  HANDLE pid;
  HANDLE parentPid;
  ULONG handleCount;
  ULONG sessionId;
  ULONG_PTR key;
  SIZE_T peakVirtualSize, virtualSize;
  ULONG pageFaults;
  SIZE_T peakWorkingSet, workingSet, peakPagedPool, pagedPool, peakNonPagedPool, nonPagedPool, pagefileUsage,
      peakPagefileUsage, privatePageCount;
};

bool Measure(DWORD pid, size_t relaunches, DWORD start, Sample& s) {
  s = {relaunches, 0, 0, 0, GetTickCount() - start};
  static std::vector<char> buf(1 << 20);
  if (!QueryInto(64, buf)) return false;  // SystemExtendedHandleInformation
  auto* h = reinterpret_cast<HandleInfoEx*>(buf.data());
  for (ULONG_PTR i = 0; i < h->count; ++i)
    if (h->handles[i].pid == pid) ++s.handles;
  if (!QueryInto(5, buf)) return false;  // SystemProcessInformation
  for (char* p = buf.data();;) {
    auto* e = reinterpret_cast<ProcessEntry*>(p);
    if (reinterpret_cast<ULONG_PTR>(e->pid) == pid) {
      s.privateBytes = e->privatePageCount ? e->privatePageCount : e->pagefileUsage;
      s.workingSet = e->workingSet;
      return true;
    }
    if (!e->next) return false;
    p += e->next;
  }
}

void Print(const char* label, const Sample& s) {
  printf("%-6s relaunches=%5zu  handles=%4lu  private=%8zu KiB  working set=%8zu KiB  t=%6.1f s\n", label,
         s.relaunches, s.handles, s.privateBytes / 1024, s.workingSet / 1024, s.ms / 1000.0);
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t target = argc > 1 ? strtoul(argv[1], nullptr, 10) : 1000;
  const std::string dir = wt::MakeFolder("soak");
  const std::string exe = wt::InstallProgram(dir);
  wt::WriteFile(dir + "EXITCODE.TXT", "1");
  if (!gt::InstallGuardian(exe)) {
    fprintf(stderr, "soak: the guardian did not start\n");
    return 1;
  }
  const DWORD pid = gt::GuardianPid();
  HANDLE guardian = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, pid);
  if (!guardian) {
    fprintf(stderr, "soak: cannot open the guardian process %lu\n", pid);
    return 1;
  }
  // Start after the first relaunch, so the figures compare steady states.
  if (gt::WaitForLaunches(dir, 2, 10000).size() < 2) {
    fprintf(stderr, "soak: the server is not being relaunched\n");
    return 1;
  }
  printf("soak: %zu relaunches of a server that exits at once (guardian pid %lu)\n", target, pid);
  const DWORD start = GetTickCount();
  Sample first{}, last{};
  if (!Measure(pid, 0, start, first)) {
    fprintf(stderr, "soak: cannot measure the guardian process\n");
    return 1;
  }
  Print("start", first);
  const size_t base = gt::Launches(dir).size();
  const size_t step = target >= 10 ? target / 10 : 1;
  size_t nextReport = step;
  for (;;) {
    Sleep(200);
    if (WaitForSingleObject(guardian, 0) == WAIT_OBJECT_0) {
      fprintf(stderr, "soak: the guardian process ended\n");
      return 1;
    }
    const size_t done = gt::Launches(dir).size() - base;
    if (done >= nextReport || done >= target) {
      Measure(pid, done, start, last);
      Print(done >= target ? "end" : "", last);
      nextReport = done + step;
    }
    if (done >= target) break;
    if (GetTickCount() - start > target * 5000 + 60000) {
      fprintf(stderr, "soak: too slow, %zu relaunches so far\n", done);
      return 1;
    }
  }
  printf("change: handles %+ld, private %+ld KiB, %.2f relaunches per second\n",
         static_cast<long>(last.handles) - static_cast<long>(first.handles),
         (static_cast<long>(last.privateBytes) - static_cast<long>(first.privateBytes)) / 1024,
         last.relaunches / (last.ms / 1000.0));
  CloseHandle(guardian);
  gt::UninstallGuardian(exe);
  gt::KillAll(dir);
  return 0;
}
