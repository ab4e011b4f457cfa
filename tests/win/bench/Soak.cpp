/*
 * Runs the guardian against a server that exits at once and compares the guardian's handles and
 * memory before and after a given number of relaunches. Soak installs it, waits for the first
 * relaunch, takes the starting figures, then polls the launch list until the target, a time limit
 * or the guardian's end. A failure is told in the result's error text, and cleanup runs on each
 * return after a successful install.
 */
#include "bench/Soak.h"

#include "support/GuardianTest.h"
#include "support/WinTest.h"

namespace bench {

namespace {

void Print(FILE* out, const char* label, size_t relaunches, const wt::ProcessFigures& f, DWORD ms) {
  if (!out) return;
  fprintf(out, "%-6s relaunches=%5zu  handles=%4lu  private=%8zu KiB  working set=%8zu KiB  t=%6.1f s\n", label,
          relaunches, f.handles, f.privateBytes / 1024, f.workingSet / 1024, ms / 1000.0);
  fflush(out);
}

}  // namespace

SoakResult Soak(size_t target, const std::string& folder, FILE* progress) {
  SoakResult r;
  const std::string dir = wt::MakeFolder(folder);
  const std::string exe = wt::InstallProgram(dir);
  wt::WriteFile(dir + "EXITCODE.TXT", "1");
  if (!gt::InstallGuardian(exe)) {
    r.error = "the guardian did not start";
    return r;
  }
  // The order matters: the guardian goes first, since it would relaunch servers killed while it
  // still ran.
  struct Cleanup {
    std::string exe, dir;
    ~Cleanup() {
      gt::UninstallGuardian(exe);
      gt::KillAll(dir);
    }
  } cleanup{exe, dir};
  const DWORD pid = gt::GuardianPid();
  // The open handle also keeps the pid from being reused, so measuring by pid cannot hit another
  // process.
  HANDLE guardian = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!guardian) {
    r.error = "cannot open the guardian process";
    return r;
  }
  // Start after the first relaunch, so the figures compare steady states.
  if (gt::WaitForLaunches(dir, 2, 10000).size() < 2) {
    CloseHandle(guardian);
    r.error = "the server is not being relaunched";
    return r;
  }
  if (progress) fprintf(progress, "soak: %zu relaunches of a server that exits at once (guardian pid %lu)\n", target, pid);
  const DWORD start = GetTickCount();
  if (!wt::MeasureProcess(pid, r.before)) {
    CloseHandle(guardian);
    r.error = "cannot measure the guardian process";
    return r;
  }
  Print(progress, "start", 0, r.before, 0);
  const size_t base = gt::Launches(dir).size();
  // About ten reports per run: a target of 250 reports every 25, and one below 10 at each relaunch
  // seen.
  const size_t step = target >= 10 ? target / 10 : 1;
  size_t nextReport = step;
  for (;;) {
    Sleep(200);
    if (WaitForSingleObject(guardian, 0) == WAIT_OBJECT_0) {
      r.error = "the guardian process ended";
      break;
    }
    r.relaunches = gt::Launches(dir).size() - base;
    r.ms = GetTickCount() - start;
    if (r.relaunches >= nextReport || r.relaunches >= target) {
      wt::MeasureProcess(pid, r.after);
      Print(progress, r.relaunches >= target ? "end" : "", r.relaunches, r.after, r.ms);
      nextReport = r.relaunches + step;
    }
    if (r.relaunches >= target) break;
    // Allows 5 s per relaunch plus a minute, so 100 relaunches may take 560 s.
    if (r.ms > target * 5000 + 60000) {
      r.error = "too slow: " + std::to_string(r.relaunches) + " relaunches so far";
      break;
    }
  }
  CloseHandle(guardian);
  return r;
}

}  // namespace bench
