#include "alerts/AlertSink.h"

#include <algorithm>

#include "guardian/OutcomeKinds.h"

namespace zn {

std::optional<AlertEvent> OutcomeAlerts::Hold(AlertEvent e) {
  std::optional<AlertEvent> before = NotStarted();
  e.folder = launchedFolder_;
  held_ = std::move(e);
  heldTicks_ = 0;
  return before;
}

std::optional<AlertEvent> OutcomeAlerts::NotStarted() {
  std::optional<AlertEvent> out = std::move(held_);
  held_.reset();
  if (out) out->startedAgain = false;
  return out;
}

std::optional<AlertEvent> OutcomeAlerts::Tick() {
  if (!held_ || ++heldTicks_ < kHeldTicks) return std::nullopt;
  return NotStarted();
}

std::optional<AlertEvent> OutcomeAlerts::Ending() { return NotStarted(); }

std::optional<AlertEvent> OutcomeAlerts::For(const Outcome& o) {
  const OutcomeRow& row = RowOf(o.kind);
  if (row.starts) {
    // Started again: the end held goes out as it reads.
    std::optional<AlertEvent> held = std::move(held_);
    held_.reset();
    if (folder_) launchedFolder_ = folder_();
    return held;
  }
  // The end the guardian made, seen gone: told already, or not alerted.
  if (endsTold_.Again(o)) return std::nullopt;
  if (!row.alert) return std::nullopt;
  // Nothing was started again: the give-up tells it all.
  if (o.kind == Outcome::GaveUp) held_.reset();
  AlertEvent e;
  e.kind = *row.alert;
  e.outcome = o;
  std::vector<std::string>& lines = e.outcome.lastLines;
  if (lines.size() > kAlertLines) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kAlertLines));
  if (describeError_) e.errorText = describeError_(o.error);
  // An alert that says the server was started again waits for the start.
  if (RowOf(e.kind).notStartedTitle) return Hold(std::move(e));
  return e;
}

void AlertSink::Told(const Outcome& o) {
  if (o.kind == Outcome::ServiceStarted) {
    alerter_.Started();
    return;
  }
  if (std::optional<AlertEvent> e = alerts_.For(o)) alerter_.Told(std::move(*e));
}

void AlertSink::Tick() {
  if (std::optional<AlertEvent> e = alerts_.Tick()) alerter_.Told(std::move(*e));
  alerter_.Tick();
}

void AlertSink::Ending() {
  if (std::optional<AlertEvent> e = alerts_.Ending()) alerter_.Told(std::move(*e));
  alerter_.Ending();
}

}  // namespace zn
