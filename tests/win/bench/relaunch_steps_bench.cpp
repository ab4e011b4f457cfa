// Benchmark: where the time between a server's end and its successor's
// first instruction goes. The guardian's own tick (TGuardian) runs in this
// process on the platform's real calls: the settings file read as the
// service reads it, the restart record, the host-wide claim, the look for a
// server already running from the program file, the file check and the
// creation, each of them timed as it is called. The stand-in is killed at a
// random moment past its first second, this process wakes from the wait on
// its handle as the service's main thread does, and the tick relaunches it.
// Beside it, in the same run, a bare creation of a copy of the same program.
// Asserts nothing; run by scripts/bench.sh --relaunch, not by ctest.
//   win_relaunch_steps_bench.exe [kills, default 30]
// Progress goes to stderr, the table (Markdown) to stdout.
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "access/FileAccess_win.h"
#include "access/PermissiveFiles.h"
#include "bench/Relaunch.h"
#include "bench/Timing.h"
#include "framework/AnsiText.h"
#include "guardian/Guardian.h"
#include "guardian/ServerClaim_win.h"
#include "hang/HangCheck.h"
#include "process/ProcessApi_win.h"
#include "query/UdpQuery_win.h"
#include "record/EventLog_win.h"
#include "settings/FileChanges_win.h"
#include "settings/Profile_win.h"
#include "settings/ServerCFG.h"
#include "settings/SettingsReread.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

using namespace zn;
using namespace bench;

namespace {

// The steps, in the order the tick first reached them before the launch was
// reordered; each keeps the system time it began and ended at.
enum Step { kSettings, kRelaunchingTold, kClaim, kScan, kFileCheck, kCreate, kLaunchedTold, kSteps };
const char* const kStepNames[kSteps] = {
    "the settings look (the tick's read of ZNTP.INI)",
    "\"Relaunching\" told to the sinks (the restart record first)",
    "the claim on the program file",
    "the look for a server already running from the program file",
    "the file check (the folder's and HLDS.EXE's access lists)",
    "the creation call (CreateProcess)",
    "\"Launched\" told to the sinks",
};

struct Span {
  LONGLONG from = 0, to = 0;
};
Span spans[kSteps];

class Timed {
 public:
  explicit Timed(Step s) : s_(s) { spans[s_].from = Now(); }
  ~Timed() { spans[s_].to = Now(); }

 private:
  Step s_;
};

class TimedProcesses final : public IProcessApi {
 public:
  bool Create(const TCreateProcessCall& call, TProcessInformation& info) override {
    Timed t(kCreate);
    return real().Create(call, info);
  }
  bool ExitCode(void* process, uint32_t& code) override { return real().ExitCode(process, code); }
  bool Terminate(void* process, uint32_t exitCode) override { return real().Terminate(process, exitCode); }
  void Close(void* handle) override { real().Close(handle); }
  uint32_t LastError() override { return real().LastError(); }
  uint64_t UptimeMs(void* process) override { return real().UptimeMs(process); }
  std::vector<TRunningProcess> RunningFrom(const std::string& programPath) override {
    Timed t(kScan);
    return real().RunningFrom(programPath);
  }

 private:
  static IProcessApi& real() { return WinProcessApi::Instance(); }
};

// Around the real sinks: the first of the list marks the start of a telling,
// the last its end.
class Marker final : public IOutcomeSink {
 public:
  explicit Marker(bool first) : first_(first) {}
  void Told(const Outcome& o) override {
    const Step s = o.kind == Outcome::Relaunching ? kRelaunchingTold
                   : o.kind == Outcome::Launched  ? kLaunchedTold
                                                  : kSteps;
    if (s == kSteps) return;
    (first_ ? spans[s].from : spans[s].to) = Now();
  }

 private:
  bool first_;
};

// The file check as the service adds it, timed around its look.
class TimedFileCheck final : public IWatch {
 public:
  explicit TimedFileCheck(DailyFilesCheck& check) : check_(check) {}
  std::vector<Outcome> AtLaunch(const sServerCFG& settings) override {
    Timed t(kFileCheck);
    return check_.AtLaunch(settings);
  }
  std::optional<Outcome> Look(const WatchedServer&, const sServerCFG&) override { return std::nullopt; }

 private:
  DailyFilesCheck& check_;
};

uint64_t Clock() { return static_cast<uint64_t>(GetTickCount64()); }

class StepsHost final : private HostWithoutService {
 public:
  StepsHost(TIniFile& file, const sServerCFG& defaults)
      : changes_(file.FileName()),
        live_(file, defaults, changes_, Clock),
        hang_(channel_, Clock),
        files_(access_, Clock, AnsiLeadByte),
        timedFiles_(files_),
        first_(true),
        last_(false),
        guardian_(*this) {
    guardian_.AddWatch(hang_);
    guardian_.AddWatch(timedFiles_);
    guardian_.AddSink(first_);
    guardian_.AddSink(GuardianEvents());
    guardian_.AddSink(last_);
  }
  TGuardian& Guardian() { return guardian_; }

 private:
  IProcessApi& Processes() override { return processes_; }
  const sServerCFG& Settings() override {
    Timed t(kSettings);
    return live_.Get();
  }
  bool ClaimServer(const std::string& programPath) override {
    Timed t(kClaim);
    return claim_.Claim(programPath);
  }

  TimedProcesses processes_;
  WinFileChanges changes_;
  LiveSettings live_;
  UdpQueryChannel channel_;
  HangCheck hang_;
  WinFileAccess access_;
  DailyFilesCheck files_;
  TimedFileCheck timedFiles_;
  WinServerClaim claim_;
  Marker first_, last_;
  TGuardian guardian_;
};

// Waits for the server's end as the service's main thread does.
bool AwaitEnd(void* server) {
  HANDLE h = static_cast<HANDLE>(server);
  return MsgWaitForMultipleObjectsEx(1, &h, 10000, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
}

struct Kill {
  DWORD pid = 0;
  DWORD pauseMs = 0;
};

DWORD WINAPI Killer(void* p) {
  auto* k = static_cast<Kill*>(p);
  Sleep(k->pauseMs);
  if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, k->pid)) {
    TerminateProcess(h, 1);
    CloseHandle(h);
  }
  return 0;
}

std::string Row(const char* what, const std::vector<double>& v) {
  const Stats s = Summarise(v);
  return Format("| %s | %.2f | %.2f | %.2f | – |", what, s.median, s.p90, s.max);
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? atoi(argv[1]) : 30;
  srand(GetTickCount());
  const std::string dir = wt::MakeFolder("bench steps");
  const std::string bareDir = wt::MakeFolder("bench bare");
  wt::InstallProgram(dir);
  wt::InstallProgram(bareDir);
  TIniFile file(WinProfile::Instance(), WriteInstalledSettings(dir));
  sServerCFG defaults;
  LoadSettings(defaults, file, dir);

  StepsHost host(file, defaults);
  TGuardian& guardian = host.Guardian();
  guardian.Tick();  // nothing launched yet, switched on: the first launch
  if (gt::WaitForLaunches(dir, 1, 10000).empty()) {
    Progress("the stand-in did not start");
    return 1;
  }
  Progress("relaunch steps: %d kills", kills);
  std::vector<double> wake, steps[kSteps], starts[kSteps], created, first, bareFirst;
  for (int i = 0; i < kills; ++i) {
    const size_t before = gt::Launches(dir).size();
    Kill k{ServerProcess.dwProcessId, 1100 + static_cast<DWORD>(rand() % 1000)};
    HANDLE killer = CreateThread(nullptr, 0, Killer, &k, 0, nullptr);
    void* server = guardian.ServerEndToAwait();
    if (!server || !AwaitEnd(server)) break;
    const LONGLONG woke = Now();
    const LONGLONG ended = EndedAt(static_cast<HANDLE>(server));
    for (Span& s : spans) s = {};
    guardian.ServerEnded();
    WaitForSingleObject(killer, INFINITE);
    CloseHandle(killer);
    const std::vector<gt::Launch> l = gt::WaitForLaunches(dir, before + 1, 10000);
    if (l.size() <= before || !l.back().began) break;
    wake.push_back(Ms(woke - ended));
    for (int s = 0; s < kSteps; ++s)
      if (spans[s].from && spans[s].to) {
        steps[s].push_back(Ms(spans[s].to - spans[s].from));
        starts[s].push_back(Ms(spans[s].from - ended));
      }
    created.push_back(Ms(static_cast<LONGLONG>(l.back().created) - ended));
    first.push_back(Ms(static_cast<LONGLONG>(l.back().began) - ended));
    const double b = BareStartMs(bareDir);
    if (b >= 0) bareFirst.push_back(b);
  }
  if (ServerProcess.hProcess) TerminateProcess(static_cast<HANDLE>(ServerProcess.hProcess), 0);

  printf("Relaunch steps, %zu kills (ms; \"begins\" is after the server's end):\n\n", first.size());
  printf("| step | median | p90 | max | begins, median |\n|---|---|---|---|---|\n");
  printf("| the end to the wake-up of the wait on the server | %.2f | %.2f | %.2f | 0 |\n", Summarise(wake).median,
         Summarise(wake).p90, Summarise(wake).max);
  for (int s = 0; s < kSteps; ++s) {
    const Stats d = Summarise(steps[s]);
    printf("| %s | %.2f | %.2f | %.2f | %.2f |\n", kStepNames[s], d.median, d.p90, d.max,
           Summarise(starts[s]).median);
  }
  printf("%s\n", Row("the end to the new server's creation time", created).c_str());
  printf("%s\n", Row("the end to the new server's first instruction", first).c_str());
  printf("%s\n", Row("a bare creation of the same program to its first instruction (same run)", bareFirst).c_str());
  const double bareMedian = Summarise(bareFirst).median;
  printf("\nrelaunch against a bare creation, medians: %.2f times\n",
         bareMedian > 0 ? Summarise(first).median / bareMedian : 0.0);
  gt::KillAll(dir);
  return 0;
}
