#pragma once
// What another process costs, as the system sees it: open handles, committed
// private memory, working set and CPU time. For the benchmarks.
#include <windows.h>

#include <cstdint>

namespace wt {

struct ProcessFigures {
  DWORD handles = 0;
  SIZE_T privateBytes = 0;
  SIZE_T workingSet = 0;
  uint64_t cpu100ns = 0;  // user plus kernel time, in 100 ns units
};

// False when pid is not found in the system's process list.
bool MeasureProcess(DWORD pid, ProcessFigures& out);

}  // namespace wt
