#pragma once
#include <cstdint>
#include <optional>

#include "alerts/AlertText.h"

namespace zn {

// At most one message a minute per instance, so a server that dies every
// second does not get the robot throttled (about 20 messages a minute each)
// or the group flooded. The first event goes out at once; the ones that
// follow within the minute are held, and once the minute is over one
// message tells the latest of them and counts the others. An urgent event
// goes out at once and takes everything held with it.
class AlertThrottle {
 public:
  static constexpr uint64_t kQuietMs = 60000;

  struct Due {
    AlertEvent event;
    HeldCounts others;
  };

  // The event as it comes: due now, or held.
  std::optional<Due> Event(const AlertEvent& event, uint64_t nowMs);
  // What is held, once its minute is over.
  std::optional<Due> Tick(uint64_t nowMs);
  // What is held, now: the guardian is ending.
  std::optional<Due> Flush(uint64_t nowMs);

 private:
  std::optional<Due> Send(const AlertEvent& event, uint64_t nowMs);

  bool sent_ = false;
  uint64_t lastSentMs_ = 0;
  std::optional<AlertEvent> latest_;  // the latest held event
  HeldCounts held_;                   // the held ones before it
};

}  // namespace zn
