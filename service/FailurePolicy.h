#pragma once
#include <cstdint>
#include <vector>

namespace zn {

// The service's failure actions: what the service control manager does when
// the guardian's process dies without stopping its service.
struct FailureAction {
  enum Kind : uint32_t { None = 0, Restart = 1 };  // SC_ACTION_NONE, SC_ACTION_RESTART
  Kind kind = None;
  uint32_t delayMs = 0;
  bool operator==(const FailureAction&) const = default;
};

struct FailurePolicy {
  uint32_t resetSeconds = 0;  // failures counted within this period
  std::vector<FailureAction> actions;
};

// Restart after 5 s, at most 3 times; the count starts again after a day
// without failures. The manager repeats the last action for every further
// failure, so a fourth "none" is what makes the restarts stop at three.
FailurePolicy GuardianFailurePolicy();

}  // namespace zn
