#include "support/ProcessFigures.h"

#include <winternl.h>

#include <vector>

namespace wt {

namespace {

// Wine answers GetProcessHandleCount, the private figure of
// GetProcessMemoryInfo and the CPU times of GetProcessTimes with nothing
// useful for another process, so everything comes from the system-wide
// lists: every open handle with its owner, and per process its CPU times,
// its committed private memory (PagefileUsage, which Windows also reports as
// PrivateUsage) and working set.
using QuerySystemInformation = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);

QuerySystemInformation Query() {
  static const auto query = reinterpret_cast<QuerySystemInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  return query;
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

}  // namespace

bool MeasureProcess(DWORD pid, ProcessFigures& out) {
  out = {};
  static std::vector<char> buf(1 << 20);
  if (!QueryInto(64, buf)) return false;  // SystemExtendedHandleInformation
  auto* h = reinterpret_cast<HandleInfoEx*>(buf.data());
  for (ULONG_PTR i = 0; i < h->count; ++i)
    if (h->handles[i].pid == pid) ++out.handles;
  if (!QueryInto(5, buf)) return false;  // SystemProcessInformation
  for (char* p = buf.data();;) {
    auto* e = reinterpret_cast<ProcessEntry*>(p);
    if (reinterpret_cast<ULONG_PTR>(e->pid) == pid) {
      out.privateBytes = e->privatePageCount ? e->privatePageCount : e->pagefileUsage;
      out.workingSet = e->workingSet;
      out.cpu100ns = static_cast<uint64_t>(e->userTime.QuadPart + e->kernelTime.QuadPart);
      return true;
    }
    if (!e->next) return false;
    p += e->next;
  }
}

}  // namespace wt
