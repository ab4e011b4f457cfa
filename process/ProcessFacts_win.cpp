// Facts about a process we did not start, read with as few rights as the
// platform allows. Every reading that fails says "cannot tell", which the
// choice never takes for a verdict.
#include "process/ProcessFacts_win.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <string>

#include "framework/AnsiText.h"
#include "framework/Handle_win.h"

namespace zn {
namespace {

// The platform's own class numbers and layouts (winternl.h has the layouts
// but not this class).
constexpr ULONG kProcessCommandLineInformation = 60;  // Windows 8.1 and later
using QueryInformationProcess = NTSTATUS(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

QueryInformationProcess NtQuery() {
  // Looked up, not imported: the program imports nothing from ntdll, and
  // the call is there on every system it runs on.
  static const auto query = reinterpret_cast<QueryInformationProcess>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  return query;
}

// The platform's call, where it has it: the limited query right suffices.
std::optional<std::wstring> CommandLineByQuery(HANDLE process) {
  QueryInformationProcess query = NtQuery();
  if (!query) return std::nullopt;
  ULONG size = 0;
  query(process, kProcessCommandLineInformation, nullptr, 0, &size);
  if (size < sizeof(UNICODE_STRING) || size > 1 << 20) return std::nullopt;
  std::vector<unsigned char> buffer(size);
  if (!NT_SUCCESS(query(process, kProcessCommandLineInformation, buffer.data(), size, &size))) return std::nullopt;
  // The text follows the header in the same buffer.
  const auto* text = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
  return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
}

// Where the class is not known (Wine, before Windows 8.1): from the process
// parameters its environment block points to, read with rights of their own.
// A 32-bit server's native block holds its command line too.
std::optional<std::wstring> CommandLineFromPeb(DWORD pid) {
  QueryInformationProcess query = NtQuery();
  KernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!query || !process) return std::nullopt;
  PROCESS_BASIC_INFORMATION basic{};
  ULONG size = 0;
  if (!NT_SUCCESS(query(process.get(), ProcessBasicInformation, &basic, sizeof basic, &size)) || !basic.PebBaseAddress)
    return std::nullopt;
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS params{};
  SIZE_T read = 0;
  if (!ReadProcessMemory(process.get(), basic.PebBaseAddress, &peb, sizeof peb, &read) || !peb.ProcessParameters ||
      !ReadProcessMemory(process.get(), peb.ProcessParameters, &params, sizeof params, &read))
    return std::nullopt;
  std::wstring line(params.CommandLine.Length / sizeof(wchar_t), L'\0');
  if (!line.empty() &&
      !ReadProcessMemory(process.get(), params.CommandLine.Buffer, line.data(), params.CommandLine.Length, &read))
    return std::nullopt;
  return line;
}

// The count each thread has been suspended by, learnt the only way every
// platform answers: suspending it once more and resuming it at once. The
// trap of it: a guardian that died between the two calls would leave the
// thread suspended, which the next guardian's take-over then replaces.
TRunningProcess::Threads ThreadsState(const std::vector<DWORD>& threads) {
  if (threads.empty()) return TRunningProcess::Threads::Unknown;
  for (DWORD id : threads) {
    KernelHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, id));
    if (!thread) return TRunningProcess::Threads::Unknown;
    const DWORD before = SuspendThread(thread.get());
    if (before == static_cast<DWORD>(-1)) return TRunningProcess::Threads::Unknown;
    ResumeThread(thread.get());
    if (before == 0) return TRunningProcess::Threads::SomeMayRun;
  }
  return TRunningProcess::Threads::AllSuspended;
}

uint64_t Ticks(const FILETIME& f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; }

}  // namespace

std::map<DWORD, std::vector<DWORD>> ThreadsByProcess() {
  std::map<DWORD, std::vector<DWORD>> out;
  // The trap of this call: it fails with INVALID_HANDLE_VALUE, not null.
  const HANDLE taken = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  KernelHandle snapshot(taken == INVALID_HANDLE_VALUE ? nullptr : taken);
  if (!snapshot) return out;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
    out[entry.th32OwnerProcessID].push_back(entry.th32ThreadID);
  return out;
}

void ReadProcessFacts(HANDLE process, const std::vector<DWORD>& threads, TRunningProcess& p) {
  FILETIME created{}, exited{}, kernel{}, user{}, now{};
  GetSystemTimeAsFileTime(&now);
  if (GetProcessTimes(process, &created, &exited, &kernel, &user) && Ticks(now) > Ticks(created))
    p.ageMs = (Ticks(now) - Ticks(created)) / 10000;
  // Cycles, not the process times: those are sampled at the clock's tick,
  // and a server that ran a few milliseconds may show none.
  ULONG64 cycles = 0;
  if (QueryProcessCycleTime(process, &cycles)) p.cpuCycles = cycles;
  // Probed only where the cycles leave it open: a process that has used the
  // processor has run, and a server of someone else's (another port) is not
  // to be suspended even for a moment.
  if (!p.cpuCycles || *p.cpuCycles == 0) p.threads = ThreadsState(threads);
  std::optional<std::wstring> line = CommandLineByQuery(process);
  if (!line) line = CommandLineFromPeb(p.dwProcessId);
  // In the code page the server's own parameters were written in, which the
  // port rule reads.
  if (line) p.commandLine = WideToAnsi(*line);
}

}  // namespace zn
