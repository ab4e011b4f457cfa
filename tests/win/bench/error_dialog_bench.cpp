// Benchmark: the error-box watch. How long a held-up server waits, from its
// box's appearance to the next server's start, with the real guardian
// installed over the stand-in; and what the watch adds to a tick when no box
// is up: listing the server's boxes among the desktop's windows and the
// rule, with few other windows and with many of another process's. Prints
// figures; asserts nothing. Run by scripts/bench.sh (--dialog alone), never
// by ctest:
//   tests/wine/run-in-wine.sh build/win64/bin/win_error_dialog_bench.exe [rounds] [ticks]
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "bench/Timing.h"
#include "dialog/ErrorDialog.h"
#include "dialog/ServerWindows_win.h"
#include "support/ErrorBoxes.h"
#include "support/GuardedServer.h"

using namespace bench;

namespace {

void Row(const char* what, const Stats& s, const char* unit, const char* goal) {
  printf("%-62s n=%-5zu median %8.3f  p90 %8.3f  max %8.3f %s   %s\n", what, s.n, s.median, s.p90, s.max, unit, goal);
}

// The box held up, then the next server: rounds of a running server shown a
// fatal box by a control file.
void HeldUpToRestart(int rounds) {
  Progress("held up to restart: %d rounds", rounds);
  wt::GuardedServer g("bench dialog", {});
  if (!g.Install()) {
    printf("held up to restart: not measured, the guardian did not start\n");
    return;
  }
  std::vector<double> ms;
  for (int i = 1; i <= rounds; ++i) {
    const DWORD pid = g.WaitForLaunch(static_cast<size_t>(i), 20000);
    if (!pid) break;
    Sleep(1500);  // running, as a server is when its fatal error comes
    wt::WriteFile(g.Dir() + "FATAL.TXT", "Host_Error: bench");
    if (!wt::WaitFor([&] { return wt::BoxOf(pid) != nullptr; }, 5000)) break;
    const LONGLONG shown = Now();
    DeleteFileA((g.Dir() + "FATAL.TXT").c_str());
    const DWORD next = g.WaitForLaunch(static_cast<size_t>(i) + 1, 20000);
    if (!next) break;
    ms.push_back(Ms(CreatedAt(next) - shown));
    Progress("  round %d: %.0f ms", i, ms.back());
  }
  Row("box appeared -> next server created (ms)", Summarise(ms), "ms", "goal: 5000 plus at most one tick (6000)");
}

// The windows of another process: the desktop a real host's service shares.
struct OtherWindows {
  std::vector<HWND> windows;
  explicit OtherWindows(int n) {
    for (int i = 0; i < n; ++i)
      windows.push_back(CreateWindowExA(0, "STATIC", "another program", WS_OVERLAPPEDWINDOW, 0, 0, 100, 50, nullptr,
                                        nullptr, GetModuleHandleA(nullptr), nullptr));
  }
  ~OtherWindows() {
    for (HWND w : windows) DestroyWindow(w);
  }
};

void LookCost(int ticks, int others, bool ownDialog) {
  const std::string dir = wt::MakeFolder("bench dialog look");
  wt::InstallProgram(dir);
  DeleteFileA((dir + "WINDOW.TXT").c_str());
  // A dialog-class window of its own besides its main one: read further.
  if (ownDialog) wt::WriteFile(dir + "WINDOW.TXT", "not a box");
  wt::StandInByHand server(dir);
  Sleep(1500);
  const OtherWindows crowd(others);
  zn::WinServerWindows windows;
  zn::ErrorDialogRule rule;
  LARGE_INTEGER freq, a, b;
  QueryPerformanceFrequency(&freq);
  std::vector<double> us;
  us.reserve(static_cast<size_t>(ticks));
  size_t found = 0;
  for (int i = 0; i < ticks; ++i) {
    QueryPerformanceCounter(&a);
    const std::vector<zn::TopWindow> boxes = windows.Of(server.p.pid);
    rule.Look(boxes, server.p.pid, GetTickCount64(), windows.LeadBytes());
    QueryPerformanceCounter(&b);
    found += boxes.size();
    us.push_back(1e3 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart));
  }
  const std::string what =
      Format("tick's added cost, no box; the server's %zu windows%s, %d of another's (ms)",
             wt::WindowsOf(server.p.pid).size(), ownDialog ? " (one a dialog)" : "", others);
  Row(what.c_str(), Summarise(us), "ms", found ? "a box was found" : "goal: at most 0.2 under Wine");
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 5;
  const int ticks = argc > 2 ? atoi(argv[2]) : 2000;
  LookCost(ticks, 0, false);
  LookCost(ticks, 0, true);
  LookCost(ticks, 50, true);
  HeldUpToRestart(rounds);
  return 0;
}
