#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "alerts/Alerter.h"
#include "guardian/Outcome.h"
#include "guardian/OutcomeSink.h"

namespace zn {

// Which outcomes are alerts, and what each alert says of its outcome. A
// server that ended because the guardian ended it (switched off, hung, a
// scheduled restart, a dialog) is not "ended unexpectedly" when its relaunch
// follows: that end was told already, or is not alerted at all.
class OutcomeAlerts {
 public:
  using Describe = std::function<std::string(uint32_t)>;  // the system's text for an error; may be empty
  explicit OutcomeAlerts(Describe describeError = {}) : describeError_(std::move(describeError)) {}
  std::optional<AlertEvent> For(const Outcome& outcome);

 private:
  Describe describeError_;
  std::optional<uint32_t> endedByGuardian_;  // the pid the guardian itself ended last
};

// The alerts as one of the guardian's outcome sinks.
class AlertSink final : public IOutcomeSink {
 public:
  AlertSink(Alerter& alerter, OutcomeAlerts::Describe describeError)
      : alerter_(alerter), alerts_(std::move(describeError)) {}
  void Told(const Outcome& outcome) override;
  void Tick() override { alerter_.Tick(); }
  void Ending() override { alerter_.Ending(); }

 private:
  Alerter& alerter_;
  OutcomeAlerts alerts_;
};

}  // namespace zn
