/*
 * Decides when an alert goes out: Event sends or holds, Tick and Flush release what is held, and
 * whatever goes out passes through Send, which empties the held state and restarts the quiet
 * minute.
 */
#include "alerts/Throttle.h"

namespace zn {

std::optional<AlertThrottle::Due> AlertThrottle::Send(const AlertEvent& event, uint64_t nowMs) {
  Due due{event, held_};
  // The latest held event is one of those an urgent one stands for.
  if (latest_) due.others.Add(latest_->kind);
  latest_.reset();
  held_ = {};
  sent_ = true;
  lastSentMs_ = nowMs;
  return due;
}

std::optional<AlertThrottle::Due> AlertThrottle::Event(const AlertEvent& event, uint64_t nowMs) {
  if (RowOf(event.kind).urgent || !sent_ || nowMs - lastSentMs_ >= kQuietMs) return Send(event, nowMs);
  // With A sent at 0 s, then B and C held, Tick at 60 s sends C and counts B.
  if (latest_) held_.Add(latest_->kind);
  latest_ = event;
  return std::nullopt;
}

std::optional<AlertThrottle::Due> AlertThrottle::Tick(uint64_t nowMs) {
  if (!latest_ || nowMs - lastSentMs_ < kQuietMs) return std::nullopt;
  return Flush(nowMs);
}

std::optional<AlertThrottle::Due> AlertThrottle::Flush(uint64_t nowMs) {
  if (!latest_) return std::nullopt;
  const AlertEvent latest = *latest_;
  // Cleared before Send, which would otherwise count this event among its own others.
  latest_.reset();
  return Send(latest, nowMs);
}

}  // namespace zn
