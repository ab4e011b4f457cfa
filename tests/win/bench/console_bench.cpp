// Benchmark: what the server's console costs the guardian, under Wine with
// the stand-in. One table: the service process's CPU time with the console
// off, on without a viewer, and on with one viewer open; and the time from a
// typed Enter in the viewer to the line in the stand-in's COMMANDS.LOG.
// Asserts nothing; run by scripts/bench.sh, not by ctest.
//   win_console_bench.exe [quick]
#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/FigureTable.h"
#include "bench/Timing.h"
#include "support/ConsoleViewer.h"
#include "support/GuardedServer.h"
#include "support/ProcessFigures.h"
#include "window/ConsoleView.h"

using namespace zn;
using namespace bench;

namespace {

DWORD kIdleMs = 60000;
int kLines = 40;

FigureTable table;

void Add(std::string figure, std::string result, std::string goal) {
  table.Add(std::move(figure), std::move(result), std::move(goal));
}

double CpuShare(DWORD pid) { return bench::CpuShare(pid, kIdleMs); }

ULONGLONG FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return 0;
  return (static_cast<ULONGLONG>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

// One guarded server, with the console key as given, for the phases below.
void Phase(bool consoleOn) {
  std::vector<std::string> keys;
  if (consoleOn) keys.push_back(wt::Key(kKeyConsole, "1"));
  wt::GuardedServer g(consoleOn ? "bench console on" : "bench console off", keys);
  if (!g.Install() || !g.WaitForLaunch(1, 20000)) {
    Add(consoleOn ? "console on" : "console off", "not measured: the guardian did not start", "");
    return;
  }
  const DWORD guardian = gt::GuardianPid();
  Sleep(2500);  // past the install's own work
  Progress("guardian CPU, console %s, no viewer: %lu s", consoleOn ? "on" : "off", kIdleMs / 1000);
  Add(Format("guardian CPU over %lu s, console %s, no viewer", kIdleMs / 1000, consoleOn ? "on" : "off"),
      Share(CpuShare(guardian)), consoleOn ? "no more than with it off" : "(the reference)");
  if (!consoleOn) return;

  const std::string exe = g.Dir() + "Zenthrop.exe";
  wt::ConsoleViewer v;
  if (!v.Open(exe, g.Dir())) {
    Add("one viewer", "not measured: the viewer did not open", "");
    return;
  }
  Sleep(2000);
  Progress("guardian CPU, one viewer open: %lu s", kIdleMs / 1000);
  Add(Format("guardian CPU over %lu s, console on, one viewer open", kIdleMs / 1000), Share(CpuShare(guardian)),
      "<= 0.2 % of one core");

  Progress("typed Enter to the line in COMMANDS.LOG: %d lines", kLines);
  const std::string log = g.Dir() + "COMMANDS.LOG";
  HWND send = v.Control(ConsoleControl::Send);
  std::vector<double> ms;
  for (int i = 0; i < kLines; ++i) {
    const std::string line = Format("say bench %d", i);
    v.SetInput(line);
    const ULONGLONG before = FileSize(log);
    Sleep(100 + static_cast<DWORD>(rand() % 400));  // on every phase of the viewer's refresh
    const LONGLONG t0 = Now();
    PostMessageA(send, BM_CLICK, 0, 0);
    while (FileSize(log) == before && Ms(Now() - t0) < 10000) Sleep(1);
    if (FileSize(log) != before) ms.push_back(Ms(Now() - t0));
  }
  const Stats s = Summarise(ms);
  Add("typed Enter to the line in the stand-in's COMMANDS.LOG",
      Format("median %.0f ms, p90 %.0f ms, max %.0f ms (%zu of %d lines)", s.median, s.p90, s.max, ms.size(), kLines),
      "<= 100 ms median");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "quick") == 0) kIdleMs = 5000, kLines = 5;
  srand(GetTickCount());
  Phase(false);
  Phase(true);
  table.Print();
  return 0;
}
