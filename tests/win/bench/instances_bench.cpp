// Benchmark: many guarded servers on one host. For each count (1, 10 and 30
// by default) that many copies of the real Zenthrop.exe, each in its own
// folder with its own stand-in server on its own port, are installed side by
// side in one prefix with one service control manager; then the guardians'
// idle cost together, and the relaunch delay of every server when all of them
// are killed at once. Asserts nothing; run by scripts/bench.sh, not by ctest.
//   win_instances_bench.exe [count ...] [quick]
// Progress goes to stderr, the table (Markdown) to stdout.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench/Timing.h"
#include "service/Instances.h"
#include "settings/ServerCFG.h"
#include "support/GuardedServer.h"
#include "support/GuardianTest.h"
#include "support/ProcessFigures.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

using namespace zn;
using namespace bench;

namespace {

DWORD kIdleMs = 30000;
int kRounds = 5;
int kMinKills = 30;  // in all, so one instance's figure is not a handful of samples

struct Copy {
  std::string dir, exe;
  std::string service;
  DWORD guardian = 0;
};

DWORD LastServer(const Copy& c) {
  auto l = gt::Launches(c.dir);
  return l.empty() ? 0 : l.back().pid;
}

struct Result {
  int count = 0;
  int running = 0;
  Stats install;  // ms from /Install to the service running
  Stats relaunch;
  double idleCpuMs = 0, idleWallMs = 0;
  SIZE_T privateBytes = 0;
  bool idleQuiet = true;  // no server launched during the idle time
};

// Copies 1..count, installed one after the other as an operator would.
std::vector<Copy> InstallCopies(int count, Result& r) {
  std::vector<Copy> copies;
  std::set<uint16_t> ports;
  std::vector<double> installMs;
  for (int n = 1; n <= count; ++n) {
    Copy c;
    c.dir = wt::MakeFolder("scale_" + std::to_string(n));
    c.exe = wt::InstallProgram(c.dir);
    uint16_t port = 0;
    do port = wt::FreeUdpPort();
    while (!ports.insert(port).second);
    std::string ini = std::string("[") + kSection + "]\r\n";
    ini += std::string(kKeyServerParams) + "=-game cstrike -port " + std::to_string(port) + " +map de_dust2\r\n";
    ini += std::string(kKeyHideWindow) + "=1\r\n";
    wt::WriteFile(c.dir + kSettingsFileName, ini);
    // Nothing else is registered, so the n-th install takes the n-th name.
    c.service = InstanceName(n);
    const LONGLONG t0 = Now();
    wt::Run("\"" + c.exe + "\" /Install", 60000);
    if (wt::WaitForServiceState(c.service, SERVICE_RUNNING, 20000)) installMs.push_back(Ms(Now() - t0));
    copies.push_back(c);
  }
  r.install = Summarise(installMs);
  for (Copy& c : copies) {
    if (!gt::WaitForLaunches(c.dir, 1, 20000).empty()) ++r.running;
    c.guardian = wt::ServiceProcessId(c.service);
  }
  Progress("  %d installed and running (install median %.0f ms, max %.0f ms)", r.running, r.install.median,
           r.install.max);
  return copies;
}

void IdleCost(const std::vector<Copy>& copies, Result& r) {
  Sleep(3000);  // past the installs' own work
  std::vector<size_t> launches;
  for (const Copy& c : copies) launches.push_back(gt::Launches(c.dir).size());
  std::vector<wt::ProcessFigures> a(copies.size()), b(copies.size());
  const LONGLONG t0 = Now();
  for (size_t i = 0; i < copies.size(); ++i) wt::MeasureProcess(copies[i].guardian, a[i]);
  Sleep(kIdleMs);
  for (size_t i = 0; i < copies.size(); ++i) wt::MeasureProcess(copies[i].guardian, b[i]);
  r.idleWallMs = Ms(Now() - t0);
  for (size_t i = 0; i < copies.size(); ++i) {
    r.idleCpuMs += Ms(static_cast<LONGLONG>(b[i].cpu100ns - a[i].cpu100ns));
    r.privateBytes += b[i].privateBytes;
    if (gt::Launches(copies[i].dir).size() != launches[i]) r.idleQuiet = false;
  }
  Progress("  idle: %.0f ms CPU over %.0f s, %zu KiB private", r.idleCpuMs, r.idleWallMs / 1000,
           r.privateBytes / 1024);
}

// Every server killed at once, as fast as one loop can, then each one's
// delay from its end to its successor's creation.
void KillAll(const std::vector<Copy>& copies, Result& r) {
  std::vector<double> ms;
  const int n = static_cast<int>(copies.size());
  const int rounds = std::max(kRounds, (kMinKills + n - 1) / n);
  for (int round = 0; round < rounds; ++round) {
    // Past the servers' first second, after which an end no longer waits
    // for the tick; at any phase of the ticks.
    Sleep(1100 + static_cast<DWORD>(rand() % 1000));
    std::vector<HANDLE> servers;
    std::vector<size_t> before;
    for (const Copy& c : copies) {
      before.push_back(gt::Launches(c.dir).size());
      servers.push_back(
          OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, LastServer(c)));
    }
    for (HANDLE h : servers)
      if (h) TerminateProcess(h, 1);
    std::vector<LONGLONG> ended;
    for (HANDLE h : servers) {
      if (h) WaitForSingleObject(h, 5000);
      ended.push_back(h ? EndedAt(h) : 0);
      if (h) CloseHandle(h);
    }
    for (size_t i = 0; i < copies.size(); ++i) {
      auto l = gt::WaitForLaunches(copies[i].dir, before[i] + 1, 15000);
      if (l.size() <= before[i] || !ended[i]) continue;
      if (LONGLONG started = CreatedAt(l.back().pid)) ms.push_back(Ms(started - ended[i]));
    }
  }
  r.relaunch = Summarise(ms);
  Progress("  relaunch after all killed: median %.0f ms, p90 %.0f ms, max %.0f ms (%zu)", r.relaunch.median,
           r.relaunch.p90, r.relaunch.max, r.relaunch.n);
}

void Remove(const std::vector<Copy>& copies) {
  for (const Copy& c : copies) wt::RemoveService(c.service);
  for (const Copy& c : copies)
    for (const gt::Launch& l : gt::Launches(c.dir))
      if (gt::Alive(l.pid)) gt::Kill(l.pid);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "quick") == 0) {
      kIdleMs = 5000;
      kRounds = 2;
      kMinKills = 2;
    } else if (int n = atoi(argv[i]); n > 0 && n <= kLastInstance) {
      counts.push_back(n);
    }
  }
  if (counts.empty()) counts = {1, 10, 30};
  srand(GetTickCount());

  std::vector<Result> results;
  for (int count : counts) {
    Progress("%d instance%s on one host", count, count == 1 ? "" : "s");
    Result r;
    r.count = count;
    std::vector<Copy> copies = InstallCopies(count, r);
    IdleCost(copies, r);
    KillAll(copies, r);
    Remove(copies);
    results.push_back(r);
  }

  printf("| instances | running | install, /Install to running | relaunch delay, all servers killed at once | "
         "idle CPU of all guardians over %lu s | idle CPU per instance | private bytes of all guardians | "
         "private bytes per instance |\n",
         kIdleMs / 1000);
  printf("|---|---|---|---|---|---|---|---|\n");
  for (const Result& r : results) {
    const double n = r.count;
    printf("| %d | %d | median %.0f ms, max %.0f ms | median %.0f ms, p90 %.0f ms, max %.0f ms (%zu kills) | "
           "%.0f ms (%.3f %% of one core)%s | %.1f ms | %zu KiB | %.0f KiB |\n",
           r.count, r.running, r.install.median, r.install.max, r.relaunch.median, r.relaunch.p90, r.relaunch.max,
           r.relaunch.n, r.idleCpuMs, 100.0 * r.idleCpuMs / r.idleWallMs, r.idleQuiet ? "" : " (a server restarted)",
           r.idleCpuMs / n, r.privateBytes / 1024, r.privateBytes / 1024.0 / n);
  }
  return 0;
}
