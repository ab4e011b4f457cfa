// Benchmark: what the server log costs the guardian. The watch's look per
// tick with its keys absent and with 服务器日志=1 (one look at the log's
// size, a rotation when due) while the stand-in writes 1,000 lines a second,
// in one run; the last lines' read at an end; and the relaunch delay after a
// kill with the log off and on (goal: unchanged). Prints figures; asserts
// nothing. Not run by ctest:
//   tests/wine/run-in-wine.sh build/win64/bin/win_serverlog_bench.exe [ticks] [kills]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/Timing.h"
#include "serverlog/LogFiles_win.h"
#include "serverlog/ServerLog.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

namespace {

double Us(const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  return 1e6 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart);
}

void Print(const char* what, const std::vector<double>& v, const char* unit) {
  const bench::Stats s = bench::Summarise(v);
  if (s.n == 0) {
    printf("%-44s no samples\n", what);
    return;
  }
  printf("%-44s n=%-5zu median=%8.1f %s  p90=%8.1f %s  max=%8.1f %s\n", what, s.n, s.median, unit, s.p90, unit, s.max,
         unit);
}

// The watch's look, ticks times, a millisecond apart (a real tick waits a
// second; the writer keeps the log growing meanwhile).
std::vector<double> Looks(zn::ServerLog& log, const zn::sServerCFG& settings, int ticks) {
  std::vector<double> us;
  zn::WatchedServer server;
  server.running = true;
  for (int i = 0; i < ticks; ++i) {
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    log.Observe(server, settings);
    while (log.Notice()) {
    }
    QueryPerformanceCounter(&b);
    us.push_back(Us(a, b));
    Sleep(1);
  }
  return us;
}

double KillAndRelaunch(const std::string& dir) {
  const std::vector<gt::Launch> l = gt::Launches(dir);
  if (l.empty() || !gt::Kill(l.back().pid)) return -1;
  const DWORD killedAt = GetTickCount();
  if (gt::WaitForLaunches(dir, l.size() + 1, 5000).size() <= l.size()) return -1;
  return static_cast<double>(GetTickCount() - killedAt);
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? atoi(argv[1]) : 3000;
  const int kills = argc > 2 ? atoi(argv[2]) : 10;

  {
    const std::string dir = wt::MakeFolder("serverlog bench looks");
    wt::InstallProgram(dir);
    wt::WriteFile(dir + "CONDEBUG.TXT", "1000 0 120");
    wt::Process server = wt::Start("\"" + dir + "HLDS.EXE\" -condebug", dir);
    Sleep(1000);
    zn::WinLogFiles files;
    zn::ServerLog log(files);
    zn::sServerCFG off;
    off.ServerPath = dir;
    off.ServerParams = zn::kDefaultServerParams;
    zn::sServerCFG on = off;
    on.ServerLog.Enabled = true;
    on.ServerLog.SizeMB = 1;
    // Off and on in turns, so both see the same machine.
    std::vector<double> offUs, onUs;
    for (int round = 0; round < 4; ++round) {
      for (double us : Looks(log, off, ticks / 4)) offUs.push_back(us);
      for (double us : Looks(log, on, ticks / 4)) onUs.push_back(us);
    }
    Print("watch per tick, keys absent", offUs, "us");
    Print("watch per tick, 服务器日志=1 (1 MB, writing)", onUs, "us");
    std::vector<double> tail;
    for (int i = 0; i < 200; ++i) {
      zn::Outcome end{.kind = zn::Outcome::Relaunching};
      LARGE_INTEGER a, b;
      QueryPerformanceCounter(&a);
      log.Amend(end);
      QueryPerformanceCounter(&b);
      tail.push_back(Us(a, b));
    }
    Print("last lines read at an end", tail, "us");
    server.Kill();
    server.Wait(5000);
  }

  const gt::GuardianFolder folder("serverlog bench");
  const std::string ini = folder.dir + zn::kSettingsFileName;
  if (!gt::InstallGuardian(folder.exe) || gt::WaitForLaunches(folder.dir, 1, 10000).size() != 1) {
    fprintf(stderr, "the guardian did not start\n");
    return 1;
  }
  Sleep(1500);
  std::vector<double> offMs, onMs;
  for (int i = 0; i < kills; ++i, Sleep(1500))
    if (double ms = KillAndRelaunch(folder.dir); ms >= 0) offMs.push_back(ms);
  gt::SetKey(ini, zn::kKeyServerLog, "1");
  wt::WriteFile(folder.dir + "CONDEBUG.TXT", "1000 0 120");
  Sleep(1500);
  KillAndRelaunch(folder.dir);  // the next server writes its log
  Sleep(1500);
  for (int i = 0; i < kills; ++i, Sleep(1500))
    if (double ms = KillAndRelaunch(folder.dir); ms >= 0) onMs.push_back(ms);
  Print("relaunch after a kill, log off", offMs, "ms");
  Print("relaunch after a kill, 服务器日志=1, writing", onMs, "ms");
  return 0;
}
