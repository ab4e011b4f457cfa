#pragma once
// The table a benchmark prints at its end (figure, result, goal), each row
// also shown as progress when it is added, and the guardian's CPU share
// over a stretch of idle time.
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/Timing.h"
#include "support/ProcessFigures.h"

namespace bench {

class FigureTable {
 public:
  void Add(std::string figure, std::string result, std::string goal) {
    Progress("  %s: %s", figure.c_str(), result.c_str());
    rows_.push_back({std::move(figure), std::move(result), std::move(goal)});
  }
  void Print() const {
    printf("| figure | result | goal |\n|---|---|---|\n");
    for (const Row& r : rows_) printf("| %s | %s | %s |\n", r.figure.c_str(), r.result.c_str(), r.goal.c_str());
  }

 private:
  struct Row {
    std::string figure, result, goal;
  };
  std::vector<Row> rows_;
};

// CPU time of process pid over ms of wall time, as a share of one core;
// negative when it could not be measured.
inline double CpuShare(DWORD pid, DWORD ms) {
  wt::ProcessFigures a, b;
  const LONGLONG t0 = Now();
  if (!wt::MeasureProcess(pid, a)) return -1;
  Sleep(ms);
  if (!wt::MeasureProcess(pid, b)) return -1;
  return 100.0 * Ms(static_cast<LONGLONG>(b.cpu100ns - a.cpu100ns)) / Ms(Now() - t0);
}

inline std::string Share(double pct) { return pct < 0 ? "not measured" : Format("%.3f %% of one core", pct); }

}  // namespace bench
