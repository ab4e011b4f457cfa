#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "guardian/Watch.h"

namespace zn {

// Tells, once for each value, what of the cores list and the priority word
// the launch cannot use: entries naming no core of this host (a whole list of
// them means no affinity at all), a word that is none of the five. The launch
// goes on either way; it only ever looks, and never ends the server.
class PlacementCheck final : public IWatch {
 public:
  explicit PlacementCheck(uint64_t systemCores) : systemCores_(systemCores) {}

  void Observe(const WatchedServer& server, const sServerCFG& settings) override;
  std::optional<Outcome> Notice() override;
  std::optional<Outcome> Look(const WatchedServer&, const sServerCFG&) override { return std::nullopt; }

 private:
  uint64_t systemCores_;
  std::optional<std::string> cores_, priority_;  // the values last looked at
  std::deque<Outcome> notices_;
};

}  // namespace zn
