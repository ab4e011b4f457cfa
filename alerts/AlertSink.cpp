/*
 * Turns outcomes into alert events and passes them to the alerter. An end waits in held_ until a
 * later outcome, a tick or the ending decides how it reads. The pid in endedByGuardian_ links an
 * end the guardian made to the Relaunching that follows, so that relaunch raises no second alert.
 */
#include "alerts/AlertSink.h"

#include <algorithm>

namespace zn {

std::optional<AlertEvent> OutcomeAlerts::Hold(AlertEvent e) {
  // The earlier end is taken out before the slot is overwritten, or it would be lost; the count
  // then starts again for the new one.
  std::optional<AlertEvent> before = NotStarted();
  e.folder = launchedFolder_;
  held_ = std::move(e);
  heldTicks_ = 0;
  return before;
}

std::optional<AlertEvent> OutcomeAlerts::NotStarted() {
  std::optional<AlertEvent> out = std::move(held_);
  // A moved-from optional still holds a value, so the reset is what empties the slot.
  held_.reset();
  if (out) out->startedAgain = false;
  return out;
}

std::optional<AlertEvent> OutcomeAlerts::Tick() {
  // Ticks count only while something is held: with kHeldTicks at 3 the first two return nothing
  // and the third releases it.
  if (!held_ || ++heldTicks_ < kHeldTicks) return std::nullopt;
  return NotStarted();
}

std::optional<AlertEvent> OutcomeAlerts::Ending() { return NotStarted(); }

std::optional<AlertEvent> OutcomeAlerts::For(const Outcome& o) {
  AlertEvent e;
  e.pid = o.pid;
  e.oldBuild = o.oldBuild;  // the update's kinds
  e.newBuild = o.newBuild;
  // The newest lines are kept: of 8 the last 5, of 2 both, as the minimum keeps the start inside
  // the range.
  const size_t kept = std::min(o.lastLines.size(), kAlertLines);
  e.lastLines.assign(o.lastLines.end() - static_cast<std::ptrdiff_t>(kept), o.lastLines.end());
  switch (o.kind) {
    case Outcome::Launched:
    case Outcome::TakenOver: {
      // Started again: the end held goes out as it reads.
      std::optional<AlertEvent> held = std::move(held_);
      held_.reset();
      if (folder_) launchedFolder_ = folder_();
      return held;
    }
    case Outcome::Relaunching:
      // The mark serves one relaunch; with another pid it stays, and the end is held as
      // unexpected.
      if (endedByGuardian_ == o.pid) {
        endedByGuardian_.reset();
        return std::nullopt;
      }
      e.kind = AlertKind::Ended;
      e.exitCode = o.exitCode;
      e.uptimeMs = o.uptimeMs;
      return Hold(std::move(e));
    case Outcome::NotAnswering:
      endedByGuardian_ = o.pid;
      e.kind = AlertKind::NotAnswering;
      e.silenceSeconds = o.silenceSeconds;
      return Hold(std::move(e));
    case Outcome::HeldUpByDialog:
      endedByGuardian_ = o.pid;
      e.kind = AlertKind::HeldUpByDialog;
      e.caption = o.caption;
      e.text = o.text;
      return Hold(std::move(e));
    case Outcome::SwitchedOff:
    case Outcome::ScheduledRestart:
    case Outcome::UpdateNotAnswering:
      endedByGuardian_ = o.pid;
      return std::nullopt;
    case Outcome::UpdateEnding:
      endedByGuardian_ = o.pid;
      e.kind = AlertKind::UpdateEnding;
      e.waitedMinutes = o.waitedMinutes;
      return e;
    case Outcome::Updated:
      e.kind = AlertKind::Updated;
      e.tookMs = o.tookMs;
      e.attempts = o.attempts;
      return e;
    case Outcome::UpdateRolledBack:
      e.kind = AlertKind::UpdateRolledBack;
      e.updateFailed = o.updateFailed;
      e.exitCode = o.exitCode;
      e.caption = o.caption;
      e.text = o.text;
      e.error = o.error;
      break;
    case Outcome::LaunchRetried:
      e.kind = AlertKind::LaunchRetried;
      e.error = o.error;
      e.retry = o.retry;
      e.retryCount = o.retryCount;
      break;
    case Outcome::GaveUp:
      // Nothing was started again: the give-up tells it all.
      held_.reset();
      e.kind = AlertKind::GaveUp;
      e.error = o.error;
      e.attempts = o.attempts;
      break;
    case Outcome::UpdateClientOpen:
      // Told once a spell by the gate itself.
      e.kind = AlertKind::UpdateClientOpen;
      e.caption = o.file;
      e.text = o.accounts;
      e.fix = o.fix;
      return e;
    case Outcome::DiskLow:
      e.kind = AlertKind::DiskLow;
      e.freeBytes = o.freeBytes;
      e.totalBytes = o.totalBytes;
      return e;
    default:
      return std::nullopt;
  }
  // Reached by the kinds that break out of the switch; the others have returned without an error
  // text.
  if (describeError_) e.errorText = describeError_(e.error);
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
  // The held end must reach the alerter first, because the alerter's Ending flushes the throttle
  // and a later event would miss that.
  if (std::optional<AlertEvent> e = alerts_.Ending()) alerter_.Told(std::move(*e));
  alerter_.Ending();
}

}  // namespace zn
