#include "upkeep/PlacementCheck.h"

#include "process/Placement.h"

namespace zn {

void PlacementCheck::Observe(const WatchedServer&, const sServerCFG& s) {
  // Looked at whenever the tick's settings hold another value, so a hand
  // edit is told once, before the launch that goes by it.
  if (cores_ != s.CpuAffinity) {
    cores_ = s.CpuAffinity;
    CoreList read = ReadCoreList(s.CpuAffinity);
    for (int core = 0; core < 64; ++core)
      if ((read.mask >> core & 1) && !(systemCores_ >> core & 1)) read.leftOut.push_back(std::to_string(core));
    if (!read.leftOut.empty())
      notices_.push_back(
          {.kind = Outcome::CoresLeftOut, .leftOut = std::move(read.leftOut), .affinity = read.mask & systemCores_});
  }
  if (priority_ != s.ProcessPriority) {
    priority_ = s.ProcessPriority;
    if (!s.ProcessPriority.empty() && !PriorityClassOf(s.ProcessPriority))
      notices_.push_back({.kind = Outcome::PriorityUnknown, .leftOut = {s.ProcessPriority}});
  }
}

std::optional<Outcome> PlacementCheck::Notice() {
  if (notices_.empty()) return std::nullopt;
  Outcome o = std::move(notices_.front());
  notices_.pop_front();
  return o;
}

}  // namespace zn
