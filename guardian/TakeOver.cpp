/*
 * Sorts the found processes in one pass: a port mismatch leaves a process alone, a match that
 * never ran is marked for replacement, and the first remaining match is taken.
 */
#include "guardian/TakeOver.h"

#include <string>

#include "framework/CommandLine.h"
#include "settings/ServerPort.h"

namespace zn {

NeverRanReason NeverRan(const TRunningProcess& p) {
  if (p.threads == TRunningProcess::Threads::AllSuspended) return NeverRanReason::AllThreadsSuspended;
  // Zero cycles at 1999 ms proves nothing yet, at 2000 it counts; an absent count never does.
  if (p.cpuCycles && *p.cpuCycles == 0 && p.ageMs >= kNeverRanAfterMs) return NeverRanReason::NoCpuTime;
  return NeverRanReason::None;
}

namespace {

// The parameters as the server received them: what follows its program
// token, split as its run-time library splits them.
int32_t PortOfCommandLine(std::string_view commandLine) {
  std::string params;
  for (const std::string& word : ParamsOf(commandLine)) {
    if (!params.empty()) params += ' ';
    params += word;
  }
  return ServerPortOf(params);
}

}  // namespace

bool SameServer(const TRunningProcess& p, std::string_view serverParams) {
  // Both sides go through ServerPortOf, so differing parameters with an equal port still match.
  return p.commandLine && PortOfCommandLine(*p.commandLine) == ServerPortOf(serverParams);
}

TakeOverChoice ChooseTakeOver(const std::vector<TRunningProcess>& found, std::string_view serverParams) {
  TakeOverChoice choice;
  for (size_t i = 0; i < found.size(); ++i) {
    const TRunningProcess& p = found[i];
    // Tested before NeverRan, so a suspended process on another port is left, not replaced.
    if (!SameServer(p, serverParams)) {
      choice.left.push_back(i);
      continue;
    }
    if (const NeverRanReason why = NeverRan(p); why != NeverRanReason::None) {
      choice.replace.push_back({i, why});
    } else if (!choice.take) {
      choice.take = true;
      choice.taken = i;
    } else {
      // Of three matches that have run, index 0 is taken; 1 and 2 land here.
      choice.left.push_back(i);
    }
  }
  return choice;
}

}  // namespace zn
