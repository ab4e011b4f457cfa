#pragma once
// The soak: the guardian relaunching a server that exits at once, N times
// (about one a second), with the guardian process's figures before and after.
#include <windows.h>

#include <cstdio>
#include <string>

#include "support/ProcessFigures.h"

namespace bench {

struct SoakResult {
  std::string error;  // empty when the soak ran to its end
  size_t relaunches = 0;
  wt::ProcessFigures before, after;
  DWORD ms = 0;
};

// Installs the guardian in C:\<folder>\, soaks, uninstalls. Progress lines
// (ten along the way) go to progress when it is given.
SoakResult Soak(size_t relaunches, const std::string& folder, FILE* progress);

}  // namespace bench
