#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "guardian/Outcome.h"
#include "process/ProcessApi.h"

namespace zn {

// Which of the processes running from the server's program file the
// guardian takes as its own server, which it replaces, and which it leaves.

// Old enough to have run: a process that has used no processor cycle by
// then was left suspended by the one that created it (a guardian that died
// inside its launch) and never will run.
inline constexpr uint64_t kNeverRanAfterMs = 2000;

// Why p counts as never having got under way, or None. Every thread
// suspended counts at any age: a process is suspended during its creation
// only for the few milliseconds of the creating call, and nothing else that
// runs from the server's file suspends it.
NeverRanReason NeverRan(const TRunningProcess& p);

// Whether p is the server this guardian would launch with serverParams: the
// same port, read from its command line by the rule that reads the
// parameters. One whose command line could not be read is never taken to be.
bool SameServer(const TRunningProcess& p, std::string_view serverParams);

struct TakeOverChoice {
  // Indexes into the list the choice was made from.
  struct Replaced {
    size_t index;
    NeverRanReason why;
  };
  std::vector<Replaced> replace;  // this guardian's server in all but having run
  bool take = false;
  size_t taken = 0;             // the oldest that has run, when take
  std::vector<size_t> left;     // the others from the file, oldest first
};

// found must be oldest first.
TakeOverChoice ChooseTakeOver(const std::vector<TRunningProcess>& found, std::string_view serverParams);

}  // namespace zn
