#pragma once
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "guardian/Outcome.h"

namespace zn {

// Before a forced end of a server people are still on (a scheduled
// restart or an update that has waited), they are told: this long before
// it, latest first.
inline constexpr int kWarningSeconds[] = {300, 60, 10};

// Which warnings a wait still owes. Those that already lay behind when the
// wait began are never sent late; each of the others once, when its time
// comes. Kept by the watch that waits, on the tick's thread.
class EndWarnings {
 public:
  void Begin(uint64_t sinceMs, uint64_t forcedAtMs) {
    forcedAt_ = forcedAtMs;
    next_ = 0;
    while (next_ < kCount && forcedAtMs < sinceMs + Ms(kWarningSeconds[next_])) ++next_;
  }
  // The seconds left of the warning due now, once each; the latest one when
  // several came at once (a tick late), the earlier passed over.
  std::optional<int> Due(uint64_t nowMs) {
    std::optional<int> due;
    while (next_ < kCount && nowMs + Ms(kWarningSeconds[next_]) >= forcedAt_) due = kWarningSeconds[next_++];
    return due;
  }

 private:
  static constexpr int kCount = static_cast<int>(std::size(kWarningSeconds));
  static uint64_t Ms(int seconds) { return static_cast<uint64_t>(seconds) * 1000; }
  uint64_t forcedAt_ = 0;
  int next_ = kCount;
};

// A warning's text, and the one the console's line editor can take
// (printable ASCII alone).
struct WarningText {
  std::string text;
  std::string ascii;
};

bool PrintableAscii(const std::string& text);

// The warning for an end of this kind secondsLeft ahead: the operator's
// `重启提醒` followed by the time left, or the default, which says when and
// why. Its ASCII form is the operator's text when that is ASCII, else the
// default's English.
WarningText WarningFor(const std::string& notice, Outcome::Kind why, int secondsLeft);

}  // namespace zn
