#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "alerts/Alerter.h"
#include "guardian/Outcome.h"
#include "guardian/OutcomeKinds.h"
#include "guardian/OutcomeSink.h"

namespace zn {

// Which outcomes are alerts, and what each alert says of its outcome. A
// server that ended because the guardian ended it (switched off, hung, a
// scheduled restart, a dialog) is not "ended unexpectedly" when its relaunch
// follows: that end was told already, or is not alerted at all.
// An end says the server was started again, so it is held until a launch
// (or a take-over) has succeeded; a launch that fails is told by the retry
// message and the give-up instead, and an end after which nothing is
// launched at all (the guardian stops, the server is switched off) goes out
// after kHeldTicks ticks, saying it was not started again. Each names the
// folder of the server that ended, as its launch had it: the file may name
// another by now.
class OutcomeAlerts {
 public:
  using Describe = std::function<std::string(uint32_t)>;  // the system's text for an error; may be empty
  using Folder = std::function<std::string()>;            // the server folder the launch just made went by
  static constexpr int kHeldTicks = 3;

  explicit OutcomeAlerts(Describe describeError = {}, Folder folder = {})
      : describeError_(std::move(describeError)), folder_(std::move(folder)) {}
  std::optional<AlertEvent> For(const Outcome& outcome);
  // Once a tick: an end held for kHeldTicks with nothing launched.
  std::optional<AlertEvent> Tick();
  // The guardian ends: an end still held.
  std::optional<AlertEvent> Ending();

 private:
  // Holds e until a launch tells; one held before goes out now, unstarted.
  std::optional<AlertEvent> Hold(AlertEvent e);
  std::optional<AlertEvent> NotStarted();

  Describe describeError_;
  Folder folder_;
  EndsTold endsTold_;
  std::string launchedFolder_;               // of the server launched or taken over last
  std::optional<AlertEvent> held_;
  int heldTicks_ = 0;
};

// The alerts as one of the guardian's outcome sinks.
class AlertSink final : public IOutcomeSink {
 public:
  AlertSink(Alerter& alerter, OutcomeAlerts::Describe describeError, OutcomeAlerts::Folder folder = {})
      : alerter_(alerter), alerts_(std::move(describeError), std::move(folder)) {}
  void Told(const Outcome& outcome) override;
  void Tick() override;
  void Ending() override;
  uint32_t EndingMayTakeMs() const override { return Alerter::kEndingWaitMs; }

 private:
  Alerter& alerter_;
  OutcomeAlerts alerts_;
};

}  // namespace zn
