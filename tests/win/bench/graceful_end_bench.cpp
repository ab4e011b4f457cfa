// Benchmark: what the graceful end costs and changes, under Wine with the
// stand-in. One table, in one run: the time from a switch-off edit to the
// server's end with the console on (quit, the stand-in ending at once) and
// with 关闭等待秒数=0 (terminated); the relaunch delay after a kill (an
// unexpected end, which asks nothing) with none of the new keys and with the
// console and RCON密码 set; the guardian's idle CPU with and without RCON密码.
// Asserts nothing; run by scripts/bench.sh, not by ctest.
//   win_graceful_end_bench.exe [quick]
#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/FigureTable.h"
#include "bench/Timing.h"
#include "support/GuardedServer.h"
#include "support/ProcessFigures.h"

using namespace zn;
using namespace bench;

namespace {

DWORD kIdleMs = 30000;
int kRounds = 5;

FigureTable table;

void Add(std::string figure, std::string result, std::string goal) {
  table.Add(std::move(figure), std::move(result), std::move(goal));
}

double CpuShare(DWORD pid) { return bench::CpuShare(pid, kIdleMs); }

std::string Described(const std::vector<double>& ms, int of) {
  const Stats s = Summarise(ms);
  return Format("median %.0f ms, p90 %.0f ms, max %.0f ms (%zu of %d)", s.median, s.p90, s.max, ms.size(), of);
}

// Switch-off edits to the server's end, then on again, kRounds times.
std::vector<double> SwitchOffs(wt::GuardedServer& g, size_t& launches) {
  std::vector<double> ms;
  const std::string ini = g.Dir() + kSettingsFileName;
  for (int i = 0; i < kRounds; ++i) {
    const DWORD pid = g.WaitForLaunch(launches, 20000);
    if (!pid || !wt::Answers(g.Port(), 20000)) break;
    wt::Watched server(pid);
    const LONGLONG t0 = Now();
    gt::SetKey(ini, kKeyStartServer, "0");
    if (!server.WaitEnd(30000)) break;
    ms.push_back(Ms(EndedAt(server.h.get()) - t0));
    gt::SetKey(ini, kKeyStartServer, "1");
    ++launches;
  }
  return ms;
}

// Kills to the next launch's creation, kRounds times.
std::vector<double> Relaunches(wt::GuardedServer& g, size_t& launches) {
  std::vector<double> ms;
  for (int i = 0; i < kRounds; ++i) {
    const DWORD pid = g.WaitForLaunch(launches, 20000);
    if (!pid) break;
    Sleep(1500);  // past the first second, when an end waits for the tick
    wt::Watched server(pid);
    gt::Kill(pid, 1);
    if (!server.WaitEnd(10000)) break;
    const LONGLONG ended = EndedAt(server.h.get());
    const DWORD next = g.WaitForLaunch(++launches, 20000);
    if (!next) break;
    ms.push_back(Ms(CreatedAt(next) - ended));
  }
  return ms;
}

void Phase(const char* name, const std::vector<std::string>& keys, bool switchOffs, bool idle) {
  wt::GuardedServer g(std::string("bench graceful ") + name, keys);
  wt::WriteFile(g.Dir() + "RCON.TXT", "bench-password");
  if (!g.Install() || !g.WaitForLaunch(1, 20000)) {
    Add(name, "not measured: the guardian did not start", "");
    return;
  }
  size_t launches = 1;
  Add(Format("relaunch delay after a kill, %s", name), Described(Relaunches(g, launches), kRounds),
      "the same with the keys as without");
  if (switchOffs)
    Add(Format("switch-off edit to the server's end, %s", name), Described(SwitchOffs(g, launches), kRounds), "");
  if (idle) {
    const DWORD guardian = gt::GuardianPid();
    Sleep(2000);
    Add(Format("guardian CPU over %lu s, %s", kIdleMs / 1000, name), Share(CpuShare(guardian)), "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "quick") == 0) kIdleMs = 5000, kRounds = 2;
  Phase("none of the keys", {}, false, true);
  Phase("console on (quit, ends at once)", {wt::Key(kKeyConsole, "1")}, true, false);
  Phase("console on, 0 s wait (terminated)", {wt::Key(kKeyConsole, "1"), wt::Key(kKeyQuitWaitSeconds, "0")}, true,
        false);
  Phase("RCON password set", {wt::Key(kKeyRconPassword, "bench-password")}, true, true);
  table.Print();
  return 0;
}
